// Directories of one run's own, and what dead runs left.
#include "snipt_render/own_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace snipt_render {
namespace {

// The file in a directory that says its lock was taken.
constexpr const char* held_mark = ".held";

// Names in a directory that others may write are reached only through
// descriptors opened without following links: a leftover swapped for a
// link to someone's files must not lead the removal there.
int open_directory_at(int parent_fd, const std::string& name) {
  return openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

std::vector<std::string> names_in(int fd) {
  std::vector<std::string> names;
  int copy = dup(fd);
  if (copy < 0) return names;
  DIR* dir = fdopendir(copy);
  if (dir == nullptr) {
    close(copy);
    return names;
  }
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Removes the leftovers PREFIX.* in `parent` that are ours and that no
// living run holds.
void remove_leftovers(const std::string& parent, const std::string& prefix) {
  int parent_fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd < 0) return;
  for (const std::string& name : names_in(parent_fd)) {
    if (!name.starts_with(prefix + ".")) continue;
    int fd = open_directory_at(parent_fd, name);
    if (fd < 0) continue;
    // The mark is made only once the lock is held: a directory without it
    // may be a living run's that has not locked it yet.
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(fd, held_mark, &st, AT_SYMLINK_NOFOLLOW) == 0)
      remove_entry(parent_fd, name);
    close(fd);
  }
  close(parent_fd);
}

}  // namespace

void remove_entry(int parent_fd, const std::string& name) {
  int fd = open_directory_at(parent_fd, name);
  if (fd < 0) {
    unlinkat(parent_fd, name.c_str(), 0);
    return;
  }
  for (const std::string& child : names_in(fd)) remove_entry(fd, child);
  close(fd);
  unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR);
}

own_directory::~own_directory() { remove(); }

own_directory::own_directory(own_directory&& other) noexcept
    : path_(std::move(other.path_)), lock_(other.lock_) {
  other.path_.clear();
  other.lock_ = -1;
}

own_directory& own_directory::operator=(own_directory&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    lock_ = other.lock_;
    other.path_.clear();
    other.lock_ = -1;
  }
  return *this;
}

bool own_directory::make(const std::string& parent, const std::string& prefix) {
  remove_leftovers(parent, prefix);
  std::string name = (parent == "/" ? std::string() : parent) + "/" + prefix + ".XXXXXX";
  if (mkdtemp(name.data()) == nullptr) return false;
  char* real = realpath(name.c_str(), nullptr);
  path_ = real != nullptr ? real : name;
  std::free(real);
  lock_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  int mark = -1;
  if (lock_ >= 0 && flock(lock_, LOCK_EX) == 0)
    mark = openat(lock_, held_mark, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (mark >= 0) close(mark);
  if (mark < 0) {
    int error = errno;
    remove();
    errno = error;
    return false;
  }
  return true;
}

void own_directory::remove() {
  if (!path_.empty()) {
    std::size_t slash = path_.rfind('/');
    std::string parent = slash == 0 ? "/" : path_.substr(0, slash);
    int parent_fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd >= 0) {
      remove_entry(parent_fd, path_.substr(slash + 1));
      close(parent_fd);
    }
    path_.clear();
  }
  if (lock_ >= 0) close(lock_);
  lock_ = -1;
}

}  // namespace snipt_render
