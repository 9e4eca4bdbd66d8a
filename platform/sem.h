// Named event and mutex semaphores under the old service names. A name is
// system-wide for the user on this machine: the creator holds a lock
// (flock) on a file named after it and the machine, in the user's state
// directory (${XDG_STATE_HOME:-~/.local/state}/heliorama, created 0700,
// owner and mode checked), so a second process cannot create it. The lock
// file names its holder's pid and a note. A lock left by a crashed process
// is no lock.
// Posting an event is async-signal-safe (an eventfd write).
#pragma once
#include <cstdint>
#include <string>

using APIRET = uint32_t;
using HEV = uint32_t;
using HMTX = uint32_t;

constexpr APIRET NO_ERROR = 0;
constexpr APIRET ERROR_ACCESS_DENIED = 5;
constexpr APIRET ERROR_INVALID_HANDLE = 6;
constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr APIRET ERROR_SEM_NOT_FOUND = 187;
constexpr APIRET ERROR_TIMEOUT = 640;
constexpr APIRET ERROR_DUPLICATE_NAME = 285;
constexpr int32_t SEM_INDEFINITE_WAIT = -1;

/// Creates the named event (reset unless posted). ERROR_DUPLICATE_NAME when
/// another process holds the name; any other failure: see semError().
APIRET DosCreateEventSem(const char* name, HEV* hev, uint32_t attributes, bool posted);
/// Finds an event this process created by its name. Async-signal-safe.
APIRET DosOpenEventSem(const char* name, HEV* hev);
APIRET DosCloseEventSem(HEV hev);
/// Posts the event. Async-signal-safe.
APIRET DosPostEventSem(HEV hev);
/// Resets the event; count receives the posts taken (may be null).
APIRET DosResetEventSem(HEV hev, uint32_t* count);
/// Waits until the event is posted; timeout in ms, -1 for no limit.
APIRET DosWaitEventSem(HEV hev, int32_t timeout);

APIRET DosCreateMutexSem(const char* name, HMTX* hmtx, uint32_t attributes, bool owned);
APIRET DosOpenMutexSem(const char* name, HMTX* hmtx);
APIRET DosCloseMutexSem(HMTX hmtx);
APIRET DosRequestMutexSem(HMTX hmtx, int32_t timeout);
APIRET DosReleaseMutexSem(HMTX hmtx);

/// One line telling why the last create failed other than by a duplicate.
std::string semError();

struct SemHolder {
  int pid = 0;
  std::string note;
};
enum class Holding { none, held, unknown };
/// Whether another process holds the name: held, with the pid that holds
/// the lock (the system's lock table says which; a record naming another
/// process is not believed) and its note; unknown, with semError() saying
/// why, when that cannot be told (the lock directory refused, say).
Holding semHolder(const char* name, SemHolder* holder);
/// A file of this user's on this machine beside the locks (in the same
/// private directory): DIR/heliorama-NAME@HOST. False, with *why, when the
/// directory cannot be had.
bool privateFilePath(const std::string& name, std::string* path, std::string* why);
/// The pid in a line of the kernel's lock table (/proc/locks: "1: FLOCK
/// ADVISORY WRITE pid major:minor:inode start end", the device in hex)
/// when it is an exclusive flock on that device and inode; else 0.
int lockTableHolder(const char* line, unsigned devMajor, unsigned devMinor, unsigned long inode);
/// Takes again the names whose lock files were removed (a cleaner emptied
/// the directory), so that no second copy starts; call it when
/// semNamesWatch() turns readable.
void semKeepNames();
/// A descriptor that turns readable when something leaves the lock
/// directory (or the directory itself goes); -1 when it cannot be watched.
int semNamesWatch();
/// Records note beside this process's pid for the event name it created.
void semSetNote(const char* name, const char* note);
