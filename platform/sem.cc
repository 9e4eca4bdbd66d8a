#include "platform/sem.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/files.h"
#include "platform/install.h"
#include "platform/sem_tables.h"

namespace semTables {

EventSlot events[kSlots];
MutexSlot mutexes[kSlots];
std::atomic<int> eventCount{0};
std::atomic<int> mutexCount{0};

}  // namespace semTables

using namespace semTables;

namespace {

std::string lastError;
std::string notes[kSlots];  // each event's note, written again if its file goes
std::mutex notesGuard;      // the notes and their files: set by the program, kept by the session watch

// A directory for the lock files that only this user can write and that
// stays put for the life of a copy, whatever the environment and whether
// /run/user comes and goes: ${XDG_STATE_HOME:-~/.local/state}/heliorama,
// made 0700. HELIORAMA_LOCK_DIR names another, for copies run side by side
// on purpose (the tests).
bool lockDirectory(std::string* dir) {
  const char* chosen = getenv("HELIORAMA_LOCK_DIR");
  if (chosen && *chosen) {
    *dir = chosen;
    if (chosen[0] == '/' && ownPrivateDirectory(*dir)) return true;
    lastError = *dir + " (HELIORAMA_LOCK_DIR) is not a private directory of this user";
    return false;
  }
  *dir = userStateDir();
  if (dir->empty()) {
    lastError = "no home directory for the lock (set HOME)";
    return false;
  }
  return makePrivateDirectory(*dir, &lastError);
}

// One home may serve several machines: each has its own copy and lock.
std::string machineName() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || !*host) return "localhost";
  std::string name = host;
  for (char& c : name) c = c == '/' ? '_' : c;
  return name;
}

// A semaphore's name as part of a file name: "\\SEM32\\A" is "SEM32.A".
std::string fileName(const char* name) {
  std::string file;
  for (const char* p = name; *p; ++p) {
    if (*p == '\\' || *p == '/') {
      if (p != name) file += '.';
    } else {
      file += *p;
    }
  }
  return file;
}

bool lockPath(const char* name, std::string* path) {
  if (!lockDirectory(path)) return false;
  *path += "/heliorama-" + fileName(name) + "@" + machineName() + ".lock";
  return true;
}

// This user's lock on this machine, whatever HOME, XDG_STATE_HOME or the
// host name say: in /run/user/UID when it is a private directory of ours,
// else in /tmp/heliorama-UID (made private). Earlier versions kept their
// locks there too. Empty, with HELIORAMA_LOCK_DIR, for copies run side by
// side on purpose.
std::string userLockPath(const char* name, bool make) {
  if (getenv("HELIORAMA_LOCK_DIR") && *getenv("HELIORAMA_LOCK_DIR")) return "";
  const std::string run = "/run/user/" + std::to_string(getuid()), tmp = "/tmp/heliorama-" + std::to_string(getuid());
  std::string why;
  const std::string dir = ownPrivateDirectory(run) ? run : ownPrivateDirectory(tmp) || (make && makePrivateDirectory(tmp, &why)) ? tmp : "";
  return dir.empty() ? "" : dir + "/heliorama-" + fileName(name) + ".lock";
}

bool heldUserWide(const char* name, SemHolder* holder);

}  // namespace

bool privateFilePath(const std::string& name, std::string* path, std::string* why) {
  if (!lockDirectory(path)) {
    *why = lastError;
    return false;
  }
  *path += "/heliorama-" + name + "@" + machineName();
  return true;
}

namespace {

// The lock file's record: "pid" or "pid note". A failed write leaves the
// lock held all the same; only the record is missing.
void recordHolder(int fd, const std::string& note) {
  std::string text = std::to_string(getpid()) + (note.empty() ? "" : " " + note) + "\n";
  if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) < 0) {
    // see above
  }
}

// Takes the name in the lock directory; -1 with errno EEXIST when another
// holds it. The lock file names the holder's pid.
int claimName(const char* name) {
  std::string path;
  if (!lockPath(name, &path)) {
    errno = EACCES;
    return -1;
  }
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    lastError = path + ": " + strerror(errno);
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    errno = EEXIST;
    return -1;
  }
  recordHolder(fd, "");
  return fd;
}

// Takes the name as this user's lock too (*userFd -1 when there is no
// place for it); false with errno EEXIST when another copy holds it.
bool claimUserWide(const char* name, int* userFd) {
  *userFd = -1;
  const std::string path = userLockPath(name, true);
  if (path.empty()) return true;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return true;  // the lock directory's lock still holds
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    errno = EEXIST;
    return false;
  }
  recordHolder(fd, "");
  *userFd = fd;
  return true;
}

// Both locks of a name, or neither.
bool claimBoth(const char* name, Named* id) {
  id->lockFd = claimName(name);
  if (id->lockFd < 0) return false;
  if (claimUserWide(name, &id->userLockFd)) return true;
  close(id->lockFd);
  errno = EEXIST;
  return false;
}

APIRET createFailure() { return errno == EEXIST ? ERROR_DUPLICATE_NAME : ERROR_ACCESS_DENIED; }

bool sameName(const char* a, const char* b) { return strncmp(a, b, 63) == 0; }

EventSlot* event(HEV hev) {
  return hev >= 1 && static_cast<int>(hev) <= eventCount ? &events[hev - 1] : nullptr;
}

MutexSlot* mutexOf(HMTX h) {
  return h >= 1 && static_cast<int>(h) <= mutexCount ? &mutexes[h - 1] : nullptr;
}

}  // namespace

APIRET DosCreateEventSem(const char* name, HEV* hev, uint32_t, bool posted) {
  if (eventCount == kSlots) return ERROR_NOT_ENOUGH_MEMORY;
  Named id;
  if (!claimBoth(name, &id)) return createFailure();
  EventSlot& slot = events[eventCount];
  slot.fd = eventfd(posted ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (slot.fd < 0) {
    lastError = std::string("eventfd: ") + strerror(errno);
    close(id.lockFd);
    if (id.userLockFd >= 0) close(id.userLockFd);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  snprintf(id.name, sizeof id.name, "%s", name);
  slot.id = id;
  *hev = static_cast<HEV>(++eventCount);
  return NO_ERROR;
}

// The handle of a name this process created: its slot number from 1.
template <typename Slot>
APIRET openSlot(const Slot* slots, int count, const char* name, uint32_t* handle) {
  for (int i = 0; i < count; ++i) {
    if (sameName(slots[i].id.name, name)) {
      *handle = static_cast<uint32_t>(i + 1);
      return NO_ERROR;
    }
  }
  return ERROR_SEM_NOT_FOUND;
}

APIRET DosOpenEventSem(const char* name, HEV* hev) { return openSlot(events, eventCount, name, hev); }

// Handles stay valid for the life of the process, which releases them.
APIRET DosCloseEventSem(HEV hev) { return event(hev) ? NO_ERROR : ERROR_INVALID_HANDLE; }

APIRET DosPostEventSem(HEV hev) {
  EventSlot* e = event(hev);
  if (!e) return ERROR_INVALID_HANDLE;
  uint64_t one = 1;
  int saved = errno;
  ssize_t n = write(e->fd, &one, sizeof one);
  errno = saved;
  return n == sizeof one ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosResetEventSem(HEV hev, uint32_t* count) {
  EventSlot* e = event(hev);
  if (!e) return ERROR_INVALID_HANDLE;
  uint64_t posts = 0;
  if (read(e->fd, &posts, sizeof posts) != sizeof posts) posts = 0;
  if (count) *count = static_cast<uint32_t>(posts);
  return NO_ERROR;
}

APIRET DosWaitEventSem(HEV hev, int32_t timeout) {
  EventSlot* e = event(hev);
  if (!e) return ERROR_INVALID_HANDLE;
  struct pollfd p = {e->fd, POLLIN, 0};
  for (;;) {
    int n = poll(&p, 1, timeout);
    if (n > 0) return NO_ERROR;
    if (n == 0) return ERROR_TIMEOUT;
    if (errno != EINTR) return ERROR_INVALID_HANDLE;
  }
}

APIRET DosCreateMutexSem(const char* name, HMTX* hmtx, uint32_t, bool owned) {
  if (mutexCount == kSlots) return ERROR_NOT_ENOUGH_MEMORY;
  Named id;
  if (!claimBoth(name, &id)) return createFailure();
  MutexSlot& slot = mutexes[mutexCount];
  snprintf(id.name, sizeof id.name, "%s", name);
  slot.id = id;
  if (owned) slot.mutex.lock();
  *hmtx = static_cast<HMTX>(++mutexCount);
  return NO_ERROR;
}

APIRET DosOpenMutexSem(const char* name, HMTX* hmtx) {
  return openSlot(mutexes, mutexCount, name, hmtx);
}

APIRET DosCloseMutexSem(HMTX hmtx) { return mutexOf(hmtx) ? NO_ERROR : ERROR_INVALID_HANDLE; }

APIRET DosRequestMutexSem(HMTX hmtx, int32_t) {
  MutexSlot* m = mutexOf(hmtx);
  if (!m) return ERROR_INVALID_HANDLE;
  m->mutex.lock();
  return NO_ERROR;
}

APIRET DosReleaseMutexSem(HMTX hmtx) {
  MutexSlot* m = mutexOf(hmtx);
  if (!m) return ERROR_INVALID_HANDLE;
  m->mutex.unlock();
  return NO_ERROR;
}

std::string semError() { return lastError; }

int lockTableHolder(const char* line, unsigned devMajor, unsigned devMinor, unsigned long inode) {
  char kind[16], mode[16];
  unsigned lineMajor = 0, lineMinor = 0;
  unsigned long lineInode = 0;
  int pid = 0;
  if (sscanf(line, "%*d: %15s %*s %15s %d %x:%x:%lu", kind, mode, &pid, &lineMajor, &lineMinor, &lineInode) != 6 ||
      strcmp(kind, "FLOCK") != 0 || strcmp(mode, "WRITE") != 0 || lineInode != inode || lineMajor != devMajor ||
      lineMinor != devMinor)
    return 0;
  return pid > 0 ? pid : 0;
}

namespace {

// The pid holding an exclusive flock on the file open at fd, from the
// kernel's lock table; 0 when none is listed.
int flockHolder(int fd) {
  struct stat st;
  FILE* locks = fstat(fd, &st) == 0 ? fopen("/proc/locks", "re") : nullptr;
  if (!locks) return 0;
  char line[256];
  int found = 0;
  while (!found && fgets(line, sizeof line, locks))
    found = lockTableHolder(line, major(st.st_dev), minor(st.st_dev), st.st_ino);
  fclose(locks);
  return found;
}

}  // namespace

namespace {

// Whether a process holds the lock file at path, and which.
Holding holderAt(const std::string& path, SemHolder* holder) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return Holding::none;
    lastError = path + ": " + strerror(errno);
    return Holding::unknown;
  }
  if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
    close(fd);
    return Holding::none;
  }
  holder->pid = flockHolder(fd);
  char text[512] = {};
  if (read(fd, text, sizeof text - 1) > 0 && atoi(text) == holder->pid) {
    const char* space = strchr(text, ' ');
    holder->note = space ? std::string(space + 1, strcspn(space + 1, "\n")) : "";
  }
  close(fd);
  if (holder->pid > 0) return Holding::held;
  lastError = path + " is locked, but the system's lock table does not say by whom";
  return Holding::unknown;
}

// A copy that holds this user's lock: one that another HOME,
// XDG_STATE_HOME or host name hides, or an earlier version.
bool heldUserWide(const char* name, SemHolder* holder) {
  const std::string path = userLockPath(name, false);
  return !path.empty() && holderAt(path, holder) == Holding::held;
}

}  // namespace

Holding semHolder(const char* name, SemHolder* holder) {
  std::string path;
  if (!lockPath(name, &path)) return Holding::unknown;
  const Holding here = holderAt(path, holder);
  return here == Holding::none && heldUserWide(name, holder) ? Holding::held : here;
}

namespace {
int namesWatch = -1;  // inotify on the lock directory

void watchLockDirectory() {
  std::string dir;
  if (namesWatch >= 0 && lockDirectory(&dir))
    inotify_add_watch(namesWatch, dir.c_str(), IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF);
}
}  // namespace

int semNamesWatch() {
  if (namesWatch < 0) namesWatch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  watchLockDirectory();
  return namesWatch;
}

void semKeepNames() {
  if (namesWatch >= 0) {
    char events[4096];
    while (read(namesWatch, events, sizeof events) > 0) {
    }
  }
  const auto keep = [](Named& id, const char* note) {
    struct stat st;
    if (fstat(id.lockFd, &st) != 0 || st.st_nlink > 0) return;
    const int fd = claimName(id.name);  // the directory too, when it went
    if (fd < 0) return;  // another copy took the name meanwhile
    if (note) recordHolder(fd, note);
    close(id.lockFd);
    id.lockFd = fd;
  };
  std::lock_guard<std::mutex> hold(notesGuard);
  for (int i = 0; i < eventCount; ++i) keep(events[i].id, notes[i].c_str());
  for (int i = 0; i < mutexCount; ++i) keep(mutexes[i].id, nullptr);
  watchLockDirectory();  // made anew, perhaps
}

void semSetNote(const char* name, const char* note) {
  std::lock_guard<std::mutex> hold(notesGuard);
  for (int i = 0; i < eventCount; ++i) {
    if (!sameName(events[i].id.name, name)) continue;
    recordHolder(events[i].id.lockFd, note);
    if (events[i].id.userLockFd >= 0) recordHolder(events[i].id.userLockFd, note);
    notes[i] = note;
  }
}
