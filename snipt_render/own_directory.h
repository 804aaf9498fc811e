// Directories of one run's own, each locked from the moment it is made
// until the run ends or dies, and marked as locked: one of their names that
// is marked and that nobody holds is what a run killed outright (SIGKILL)
// left behind, and the next run that makes one beside it removes it.
#ifndef SNIPT_SNIPT_RENDER_OWN_DIRECTORY_H_
#define SNIPT_SNIPT_RENDER_OWN_DIRECTORY_H_

#include <string>

namespace snipt_render {

class own_directory {
 public:
  own_directory() = default;
  ~own_directory();
  own_directory(const own_directory&) = delete;
  own_directory& operator=(const own_directory&) = delete;
  own_directory(own_directory&& other) noexcept;
  own_directory& operator=(own_directory&& other) noexcept;

  // Removes what dead runs left in `parent` as PREFIX.*, then makes
  // PREFIX.XXXXXX there, mode 0700, and locks it; false (errno set) when it
  // cannot.
  bool make(const std::string& parent, const std::string& prefix);

  // The directory, "" when none is made; realpath'd.
  const std::string& path() const { return path_; }

  // Removes it with everything in it and lets the lock go.
  void remove();

 private:
  std::string path_;
  int lock_ = -1;
};

// Removes the entry `name` of the directory `parent_fd` and, for a
// directory, everything below it, following no symbolic link.
void remove_entry(int parent_fd, const std::string& name);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_OWN_DIRECTORY_H_
