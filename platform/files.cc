#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::open(const std::string& path, std::string* why) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    *why = path + ": " + strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) return true;
  ::close(fd_);
  // Back to -1, or the destructor would close this number again after it may have gone to another
  // file.
  fd_ = -1;
  *why = path + ": not a regular file";
  return false;
}

void InputFile::rewind() { lseek(fd_, 0, SEEK_SET); }

FILE* InputFile::stream() {
  // The caller's fclose closes only the duplicate. Both descriptors share one file position,
  // though, so reading through the stream also moves fd_, and rewind moves the stream's underlying
  // place.
  const int copy = dup(fd_);
  if (copy < 0) return nullptr;
  FILE* f = fdopen(copy, "rb");
  if (!f) ::close(copy);
  return f;
}

std::string fileVersion(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return path + " (missing)";
  // For comparing as equal or different, not for ordering: nanoseconds are not padded, so 5 s and
  // 7 ns reads "5.7".
  return path + " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
         std::to_string(st.st_size) + " " + std::to_string(st.st_ino);
}

SharedFile::SharedFile(const char* path) {
  // Without blocking: a FIFO planted at the name must not hang us.
  fd_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return;
  struct stat st;
  // The lock belongs to this open descriptor and lasts until the destructor closes it. LOCK_NB
  // makes a writer's exclusive lock a failure here instead of a wait.
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || flock(fd_, LOCK_SH | LOCK_NB) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

SharedFile::~SharedFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool isOtherThanFile(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

bool isRegularFile(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool ownPrivateDirectory(const std::string& dir) {
  struct stat st;
  // lstat does not follow a link, so a link to a directory fails S_ISDIR. Mask 077 refuses any
  // group or other permission: 0700 passes, 0750 does not.
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 077) == 0;
}

bool makePrivateDirectory(const std::string& dir, std::string* why) {
  makeDirectories(dir, 0700);  // what stands there is checked next
  if (ownPrivateDirectory(dir)) return true;
  struct stat st;
  *why = lstat(dir.c_str(), &st) != 0 ? dir + ": " + strerror(errno)
                                      : dir + " is not a private directory of this user (yours, mode 0700)";
  return false;
}

FileKind fileKind(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return FileKind::missing;
  if (S_ISREG(st.st_mode)) return FileKind::regular;
  if (S_ISDIR(st.st_mode)) return FileKind::directory;
  return S_ISLNK(st.st_mode) ? FileKind::link : FileKind::other;
}

bool makeDirectories(const std::string& path, unsigned mode, std::vector<std::string>* made) {
  // Makes each prefix that ends before a slash, then the whole path: "/a/b" gives "/a" at i = 2
  // and "/a/b" at i = 4. Starting at 1 skips the root.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), static_cast<mode_t>(mode)) == 0) {
      if (made) made->push_back(part);
    } else if (errno != EEXIST) {
      return false;
    }
  }
  // EEXIST is also what mkdir reports for a plain file, so only this last look tells whether a
  // directory stands there. An empty path skips the loop and fails here.
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool removeDirectory(const std::string& path) { return rmdir(path.c_str()) == 0; }

bool setMode(const std::string& path, unsigned mode) { return chmod(path.c_str(), static_cast<mode_t>(mode)) == 0; }

void tightenToPrivate(const std::string& dir) {
  struct stat st;
  // Mask 022 looks at write permission only: 0755 becomes 0700, while 0775 is left alone.
  if (lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 022) == 0)
    chmod(dir.c_str(), 0700);
}

bool readRegularFile(const std::string& path, size_t most, std::string* text, std::string* why) {
  text->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    *why = path + ": " + strerror(errno);
    return false;
  }
  struct stat st;
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // Read in pages, whatever size the file claims (the kernel's say 0, a
  // sparse file any), and one byte past the bound to tell a larger file.
  char page[4096];
  // With most = 4096 the first read asks for 4096 bytes and the second for 1. If that byte
  // arrives, the size is 4097, the loop ends and the file is refused.
  for (size_t n; regular && text->size() <= most &&
                 (n = readFully(fd, page, std::min(sizeof page, most + 1 - text->size()))) > 0;)
    text->append(page, n);
  close(fd);
  if (!regular) *why = path + " is not a regular file";
  else if (text->size() > most) *why = path + " is larger than " + std::to_string(most) + " bytes";
  else return true;
  text->clear();
  return false;
}

bool appendLine(const std::string& path, const std::string& text, std::string* why) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
  struct stat st;
  const bool regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const std::string line = text + "\n";
  // A short write counts as failure and is not continued, since with O_APPEND the rest could land
  // behind another process's line.
  const bool ok = regular && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  if (fd >= 0) close(fd);
  // Other failures leave *why untouched.
  if (fd >= 0 && !regular) *why = " (not a regular file)";
  return ok;
}

bool holdFileLock(const std::string& path, int milliseconds, std::string* why) {
  for (int waited = 0;;) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      *why = path + (fd < 0 ? std::string(": ") + strerror(errno) : " is not a regular file");
      if (fd >= 0) close(fd);
      return false;
    }
    // The count carries over when the outer loop reopens the file, so the limit covers the whole
    // wait. With 100 ms it tries at 0, 50 and 100, then gives up.
    for (; flock(fd, LOCK_EX | LOCK_NB) != 0; waited += 50) {
      if (waited >= milliseconds) {
        *why = path + " was held by another process for " + std::to_string(milliseconds / 1000) + " seconds";
        close(fd);
        return false;
      }
      usleep(50 * 1000);
    }
    // The holder may have unlinked the file between our open and our lock. A lock on a file
    // without a name excludes nobody, because the next process would create and lock a new one.
    if (fstat(fd, &st) == 0 && st.st_nlink > 0) return true;  // the descriptor stays open: held
    close(fd);  // removed by its last holder: take the one there now
  }
}

std::string currentDirectory() {
  char* cwd = getcwd(nullptr, 0);
  std::string dir = cwd ? cwd : ".";
  free(cwd);
  return dir;
}

bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0; }

void removeStaleTemporaries(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(d)) {
    // The prefix is 11 characters and mkostemp fills in 6 more, hence 17.
    if (strncmp(entry->d_name, ".heliorama-", 11) != 0 || strlen(entry->d_name) != 17) continue;
    const std::string path = dir + "/" + entry->d_name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // Ours, a minute old, and no writer holds it: left by a writer that died.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() && now - st.st_mtime > 60 &&
        flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlink(path.c_str());
    ::close(fd);
  }
  closedir(d);
}

bool keepAs(const std::string& from, const std::string& to) {
  // A second name first, then it replaces the target: `from` stays readable
  // until the caller removes it.
  std::string temp = to + ".tmp" + std::to_string(getpid());
  // link fails when the name exists, so a leftover from an earlier process with the same number
  // must go first.
  unlink(temp.c_str());
  if (link(from.c_str(), temp.c_str()) == 0) {
    if (rename(temp.c_str(), to.c_str()) == 0) return true;
    unlink(temp.c_str());
  }
  return rename(from.c_str(), to.c_str()) == 0;  // a file system without links
}

size_t readFully(int fd, void* data, size_t size) {
  size_t done = 0;
  // A pipe may deliver less than asked, so reading goes on until size is reached, the input ends
  // or an error comes. The caller sees only the count.
  while (done < size) {
    ssize_t n = ::read(fd, static_cast<char*>(data) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

ReplacingFile::~ReplacingFile() { abandon(); }

namespace {

// Locks the file now at `path`, if it is a regular file (deny read-write);
// a symlink there is not opened (O_NOFOLLOW) and simply gets replaced.
// *fd is -1 when there is none; false when another holds it.
bool lockTarget(const std::string& path, int* fd) {
  *fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (*fd >= 0 && flock(*fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(*fd);
    *fd = -1;
    return false;
  }
  return true;
}

// A hidden name of fixed length beside `path`: a name near the length limit
// still gets its temporary file, and desktops do not show it.
std::string hiddenNameBeside(const std::string& path) {
  const size_t slash = path.rfind('/');
  return path.substr(0, slash == std::string::npos ? 0 : slash + 1) + ".heliorama-XXXXXX";
}

// Creates a temporary file beside `path`, locked while it is written (see
// removeStaleTemporaries), with the usual 0644 less umask; -1 on failure.
int createTemporary(const std::string& path, std::string* temp) {
  const std::string pattern = hiddenNameBeside(path);
  std::vector<char> name(pattern.c_str(), pattern.c_str() + pattern.size() + 1);
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  *temp = name.data();
  flock(fd, LOCK_EX | LOCK_NB);
  // mkostemp makes the file private (0600).
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  return fd;
}

// A temporary file not committed closed and removed, and the target's lock
// let go.
void dropTemporary(int* fd, std::string* temp, int* lockFd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
  if (!temp->empty()) unlink(temp->c_str());
  temp->clear();
  if (*lockFd >= 0) ::close(*lockFd);
  *lockFd = -1;
}

// Writes `size` zero bytes from the start, a megabyte at a time. Written
// rather than allocated (fallocate), the file's pages are large ones, which
// a mapping takes in a few dozen faults rather than one per 4 KiB.
bool writeZeros(int fd, size_t size) {
  static char zeros[1 << 20];  // never written: the system's one zero page
  for (size_t done = 0; done < size;) {
    const ssize_t n = pwrite(fd, zeros, std::min(sizeof zeros, size - done), static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool ReplacingFile::open(const std::string& path) {
  abandon();
  path_ = path;
  failed_ = false;
  if (!lockTarget(path, &lockFd_)) return false;
  fd_ = createTemporary(path, &temp_);
  if (fd_ < 0) {
    abandon();
    return false;
  }
  return true;
}

bool ReplacingFile::write(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0 && !failed_) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 counts as failure too, or the loop might never end. failed_ stays set until
    // the next open, so later writes are refused and commit fails.
    if (n <= 0) failed_ = true;
    else {
      p += n;
      size -= static_cast<size_t>(n);
    }
  }
  return !failed_;
}

bool ReplacingFile::writeWhole(const void* pages, size_t size) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t whole = (size + page - 1) / page * page;  // cut back to size after
  const int flags = fcntl(fd_, F_GETFL);
  if (!failed_ && flags >= 0 && fcntl(fd_, F_SETFL, flags | O_DIRECT) == 0) {
    const ssize_t n = ::write(fd_, pages, whole);
    fcntl(fd_, F_SETFL, flags);
    if (n == static_cast<ssize_t>(whole) && ftruncate(fd_, static_cast<off_t>(size)) == 0) return true;
    // Refused or cut short: written again through the cache.
    if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) failed_ = true;
  }
  return write(pages, size);
}

bool ReplacingFile::commit() {
  if (fd_ < 0) return false;
  bool ok = !failed_ && ::close(fd_) == 0;
  fd_ = -1;
  if (ok) ok = rename(temp_.c_str(), path_.c_str()) == 0;
  // The temporary name is gone after the rename, so abandon must not unlink it.
  if (ok) temp_.clear();
  // Releases the target's lock only now, after the rename.
  abandon();
  return ok;
}

void ReplacingFile::abandon() { dropTemporary(&fd_, &temp_, &lockFd_); }

bool readLine(int fd, std::string* line) {
  line->clear();
  // One byte at a time, so that nothing after the line end is taken from the pipe and the next
  // call starts there. A last line without an end still counts; an empty line returns true with
  // empty text.
  for (char c; readFully(fd, &c, 1) == 1;) {
    if (c == '\n') return true;
    *line += c;
  }
  return !line->empty();
}

void closeDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

MappedFile::MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    release();
    std::swap(path_, other.path_);
    std::swap(temp_, other.temp_);
    std::swap(fd_, other.fd_);
    std::swap(lockFd_, other.lockFd_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(fresh_, other.fresh_);
  }
  return *this;
}

FileMade MappedFile::open(const std::string& path, size_t size, SpareFiles* spares) {
  release();
  path_ = path;
  size_ = size;
  if (!lockTarget(path, &lockFd_)) return FileMade::kCannotOpen;
  fresh_ = !(spares && spares->take(path, size, &temp_, &fd_));
  if (fresh_) {
    fd_ = createTemporary(path, &temp_);
    if (fd_ < 0) {
      release();
      return FileMade::kCannotOpen;
    }
    // The room taken now: a write into the memory can then never fail
    // (which the system would tell with a signal).
    if (!writeZeros(fd_, size)) {
      release();
      return FileMade::kNoRoom;
    }
  }
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) {
    release();
    return FileMade::kCannotMap;
  }
  data_ = static_cast<uint8_t*>(p);
  return FileMade::kMade;
}

bool MappedFile::commit() {
  if (temp_.empty() || rename(temp_.c_str(), path_.c_str()) != 0) return false;
  temp_.clear();
  return true;
}

void MappedFile::release() {
  if (data_) munmap(data_, size_);
  data_ = nullptr;
  dropTemporary(&fd_, &temp_, &lockFd_);
}

void SpareFiles::retire(const std::string& path) {
  // Only where a file is written again in place, in the blocks it has: on
  // a copy-on-write file system a write into the memory could find no room.
  struct statfs fs;
  const bool inPlace = statfs(path.c_str(), &fs) == 0 &&
                       (fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == XFS_SUPER_MAGIC || fs.f_type == TMPFS_MAGIC);
  const int fd = inPlace ? ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK) : -1;
  struct stat st;
  std::string hidden;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
    const int placeholder = createTemporary(path, &hidden);
    if (placeholder >= 0) {
      ::close(placeholder);
      if (rename(path.c_str(), hidden.c_str()) == 0) {
        spares_.push_back({hidden, static_cast<size_t>(st.st_size), fd});
        return;
      }
      unlink(hidden.c_str());
    }
  }
  if (fd >= 0) ::close(fd);
  unlink(path.c_str());
}

bool SpareFiles::take(const std::string& path, size_t size, std::string* name, int* fd) {
  const std::string directory = directoryOf(path);
  for (auto s = spares_.begin(); s != spares_.end(); ++s) {
    if (s->size != size || directoryOf(s->path) != directory) continue;
    struct stat st;
    if (fstat(s->fd, &st) != 0 || static_cast<size_t>(st.st_size) != size) continue;  // changed since: not ours to map
    *name = s->path;
    *fd = s->fd;
    spares_.erase(s);
    return true;
  }
  return false;
}

void SpareFiles::removeAll() {
  for (const Spare& s : spares_) {
    unlink(s.path.c_str());
    ::close(s.fd);
  }
  spares_.clear();
}
