// Files with share modes and atomic replacement.
//
// Share modes are flock() locks: a deny-write reader holds a shared lock, a
// deny-read-write writer an exclusive one, each taken without waiting, so the
// one that comes second fails. A replaced file is written to a temporary file
// in the same directory and renamed over the target: readers see the old file
// or the whole new one, a failure leaves the old file, and a symlink planted
// at the target is replaced, not followed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

/// A file opened read-only with a shared lock (deny write), never blocking,
/// and closed when the handle goes. It is not open when the file is missing,
/// unreadable, locked or not a regular file (a FIFO, a device, a directory).
class SharedFile {
 public:
  explicit SharedFile(const char* path);
  ~SharedFile();
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }  // for readFully

 private:
  int fd_;
};

/// A file read from its start: opened without ever waiting (a FIFO at the
/// name must not hang a reader), and only a regular file.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  /// False, with "PATH: reason" in *why, when it cannot be read.
  bool open(const std::string& path, std::string* why);
  int fd() const { return fd_; }  // for readFully
  /// Back to the file's start.
  void rewind();
  /// A stdio stream of its own on the file, at its current place, for a
  /// library that reads one (the caller fcloses it); null when none.
  FILE* stream();

 private:
  int fd_ = -1;
};

/// A file as it stands now, its time, size and identity in one text that
/// changes when the file is replaced or written; "PATH (missing)" when
/// there is none.
std::string fileVersion(const std::string& path);

/// True when something other than a regular file stands at path.
bool isOtherThanFile(const char* path);

/// True when a regular file stands at path (a symlink to one counts).
bool isRegularFile(const char* path);

/// Whether dir is a directory (not a link to one) of this user that no one
/// else may enter or write: the only place for locks and records.
bool ownPrivateDirectory(const std::string& dir);

/// Makes dir (its missing parents 0700 too, as the XDG base directories
/// want them) and checks that it is a private directory of this user.
/// False with a reason when it is not.
bool makePrivateDirectory(const std::string& dir, std::string* why);

/// What stands at a path (links not followed).
enum class FileKind { missing, regular, directory, link, other };
FileKind fileKind(const std::string& path);

/// Makes path and its missing parents with mode; *made (when given) gets
/// those made, outermost first. True when a directory stands there then.
bool makeDirectories(const std::string& path, unsigned mode, std::vector<std::string>* made = nullptr);

/// Removes an empty directory; false when it is not empty or not there.
bool removeDirectory(const std::string& path);

/// Sets a file's permission bits; false when it could not.
bool setMode(const std::string& path, unsigned mode);

/// Makes a directory of this user's that no one else may write private
/// (0700); one that others may write, or of another user, stays as it is.
void tightenToPrivate(const std::string& dir);

/// The most a settings file, a record or a desktop's settings may hold.
constexpr size_t kMostSettingsBytes = 1u << 20;
/// The most a value of the kernel's (/sys) may hold.
constexpr size_t kMostKernelValue = 4096;

/// Reads a small file without ever waiting on it, at most `most` bytes (a
/// file of the kernel's, as /proc/PID/stat, that says 0 bytes too): a
/// missing file is empty; a larger one, or anything but a regular file (a
/// FIFO, a directory), is refused with the reason in *why.
bool readRegularFile(const std::string& path, size_t most, std::string* text, std::string* why);

/// Appends text and a line end to the file at path (made 0644 when
/// missing) in one write, never waiting on it: anything but a regular file
/// is refused, " (not a regular file)" in *why.
bool appendLine(const std::string& path, const std::string& text, std::string* why);

/// Takes an exclusive lock on the file at path (made 0600 when missing; a
/// link there is refused), waiting up to `milliseconds` for another
/// process's; held until this process ends. A lock file removed by its
/// holder meanwhile is not held: the new one at path is taken. False with
/// the reason in *why.
bool holdFileLock(const std::string& path, int milliseconds, std::string* why);

/// The current directory ("." when it cannot be told).
std::string currentDirectory();

/// Deletes a file; false when it could not.
bool removeFile(const std::string& path);

/// Removes the temporary files (.heliorama-XXXXXX) in dir that a writer
/// which ended before it finished left: this user's, over a minute old,
/// held by no writer.
void removeStaleTemporaries(const std::string& dir);

/// Makes `to` hold the file `from` (replacing it), leaving `from` in place
/// where the file system allows a second name; else `from` is moved.
bool keepAs(const std::string& from, const std::string& to);

/// Reads up to size bytes; returns the count read (short at end of file).
size_t readFully(int fd, void* data, size_t size);
/// Reads one line (without its end) from a pipe, waiting for it; false at
/// the end of the input. Closes nothing.
bool readLine(int fd, std::string* line);
/// Closes a descriptor a call here handed out.
void closeDescriptor(int fd);

class SpareFiles;

/// How a MappedFile's opening went.
enum class FileMade { kMade, kCannotOpen, kNoRoom, kCannotMap };

/// A file whose bytes are written in memory (a picture drawn straight into
/// it): a temporary file beside the target, or a spare one of the same
/// size, mapped with its room taken first, so that no write can fail
/// later; commit() makes it the target, and the memory stays until
/// release(). One not committed is removed.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() { release(); }
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  /// kCannotOpen when the target is locked or the directory unwritable,
  /// kNoRoom when the file system has no room for `size` bytes, kCannotMap
  /// when it does not map files for writing (the file is then removed).
  FileMade open(const std::string& path, size_t size, SpareFiles* spares = nullptr);
  uint8_t* data() const { return data_; }
  /// Whether every byte is zero (a new file, not a spare).
  bool fresh() const { return fresh_; }
  /// Names the file as the target, replacing what is there; false if not.
  bool commit();
  void release();

 private:
  std::string path_, temp_;
  int fd_ = -1, lockFd_ = -1;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool fresh_ = false;
};

/// Files done with, kept under hidden names beside them to be written again
/// in place: the system keeps their pages and their blocks, so the next
/// file of the same size takes no fresh memory and no new room. Kept only
/// on file systems that write in place (ext4, XFS, tmpfs); elsewhere a
/// retired file is removed. All are removed when it goes.
class SpareFiles {
 public:
  SpareFiles() = default;
  ~SpareFiles() { removeAll(); }
  SpareFiles(const SpareFiles&) = delete;
  SpareFiles& operator=(const SpareFiles&) = delete;

  /// Takes the file at `path` (one of ours, if any) away from that name.
  void retire(const std::string& path);
  /// A spare of `size` bytes in the directory of `path`: its name and its
  /// descriptor (locked, now the caller's); false when there is none.
  bool take(const std::string& path, size_t size, std::string* name, int* fd);
  void removeAll();

 private:
  struct Spare {
    std::string path;
    size_t size;
    int fd;
  };
  std::vector<Spare> spares_;
};

/// Writes a file that replaces path as a whole when committed.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();  // an uncommitted file is thrown away

  /// Locks the existing target (deny read-write) and creates the temporary
  /// file. False when the target is locked or the directory is unwritable.
  bool open(const std::string& path);
  /// Appends bytes; false (and the commit will fail) on a short write.
  bool write(const void* data, size_t size);
  /// The file's whole content in one write, from memory that starts a page
  /// and is mapped to the end of the page `size` ends in: straight to the
  /// disk where the file system takes that, so that the system neither
  /// takes, clears nor fills cache pages for it; else as write().
  bool writeWhole(const void* pages, size_t size);
  /// Makes the new content the target. False if anything failed.
  bool commit();
  /// Drops the temporary file; the target stays as it was.
  void abandon();

 private:
  std::string path_, temp_;
  int fd_ = -1;
  int lockFd_ = -1;
  bool failed_ = false;
};
