// Putting finished files in place, all together or not at all.
#include "snipt_render/publish.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "snipt_render/own_directory.h"

namespace snipt_render {
namespace {

std::string beside(const std::string& target, const std::string& file) {
  std::string dir = directory_of(target);
  return dir == "/" ? "/" + file : dir + "/" + file;
}

// A new empty file of ours, open for writing; the descriptor is -1 and the
// errno given when there is none.
struct hidden_file {
  std::string name;
  int fd = -1;
  int error = 0;
};

// The hidden directories of one placing, one in each directory written to:
// the staged files, the second names of the files replaced and the pages
// moved away lie there, so that a run killed outright leaves one name
// beside its outputs, which the next run there removes.
class staging {
 public:
  // A new empty file in the hidden directory beside `target`.
  hidden_file new_file(const std::string& target) {
    std::string directory = directory_of(target);
    auto area = std::find_if(areas_.begin(), areas_.end(),
                             [&](const auto& entry) { return entry.first == directory; });
    if (area == areas_.end()) {
      own_directory made;
      if (!made.make(directory, ".snipt-render")) return {"", -1, errno};
      areas_.emplace_back(directory, std::move(made));
      area = areas_.end() - 1;
    }
    hidden_file file{area->second.path() + "/XXXXXX"};
    file.fd = mkostemp(file.name.data(), O_CLOEXEC);
    if (file.fd < 0) file.error = errno;
    return file;
  }

 private:
  std::vector<std::pair<std::string, own_directory>> areas_;
};

// Copies the rest of `in` to `out`, retrying interrupted and short writes;
// false with the errno in `error`.
bool copy_all(int in, int out, int& error) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      return false;
    }
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error = w < 0 ? errno : EIO;
        return false;
      }
      done += w;
    }
  }
}

mode_t default_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

placement_error write_error(const std::string& target, int error) {
  if (error == ENOSPC || error == EDQUOT)
    return {"no space left in the output directory " + directory_of(target)};
  if (error == EACCES || error == EROFS)
    return {"cannot write to directory " + directory_of(target)};
  return {"cannot write " + target + ": " + std::strerror(error)};
}

// One file on its way: staged, then put in place.
struct move {
  std::string target;  // the real file replaced
  std::string staged;  // the new content, in the hidden directory beside it
  std::string backup;  // a second name of the file replaced, if there was one
  bool placed = false;
};

// A second name of `target`, to put back if the set cannot be placed: a
// hard link, or a copy with its mode where the file system has no links.
std::optional<std::string> keep_old(staging& area, const std::string& target, mode_t mode,
                                    int& error) {
  hidden_file kept = area.new_file(target);
  if (kept.fd < 0) {
    error = kept.error;
    return std::nullopt;
  }
  close(kept.fd);
  unlink(kept.name.c_str());
  if (link(target.c_str(), kept.name.c_str()) == 0) return kept.name;
  kept = area.new_file(target);
  if (kept.fd < 0) {
    error = kept.error;
    return std::nullopt;
  }
  int old = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  bool ok = old >= 0 && copy_all(old, kept.fd, error);
  if (old < 0) error = errno;
  if (ok && fchmod(kept.fd, mode) != 0) ok = false, error = errno;
  if (old >= 0) close(old);
  if (close(kept.fd) != 0 && ok) ok = false, error = errno;
  if (ok) return kept.name;
  unlink(kept.name.c_str());
  return std::nullopt;
}

// The finished file `source` under the hidden name `staged`, with `mode`:
// renamed there, or copied through the staged file's own descriptor when it
// lies on another file system. A name in a directory others may write is
// never opened again: what stands there may have been swapped.
int stage(const std::string& source, hidden_file& staged, mode_t mode) {
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  int error = 0;
  int written = in;
  if (rename(source.c_str(), staged.name.c_str()) != 0) {
    error = errno;
    if (error == EXDEV) {
      error = 0;
      written = staged.fd;
      copy_all(in, staged.fd, error);
    }
  }
  if (error == 0 && fchmod(written, mode) != 0) error = errno;
  // The name must still lead to the file written, not to one put there.
  struct stat made, there;
  if (error == 0 && (fstat(written, &made) != 0 || lstat(staged.name.c_str(), &there) != 0 ||
                     made.st_ino != there.st_ino || made.st_dev != there.st_dev))
    error = EEXIST;
  close(in);
  return error;
}

void undo(std::vector<move>& moves, std::vector<std::pair<std::string, std::string>>& moved_away) {
  for (move& m : moves) {
    if (m.placed) {
      if (!m.backup.empty()) {
        rename(m.backup.c_str(), m.target.c_str());
        m.backup.clear();
      } else {
        unlink(m.target.c_str());
      }
    }
    if (!m.staged.empty() && !m.placed) unlink(m.staged.c_str());
    if (!m.backup.empty()) unlink(m.backup.c_str());
  }
  for (auto& [name, away] : moved_away) rename(away.c_str(), name.c_str());
}

}  // namespace

std::string directory_of(const std::string& name) {
  std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

std::string resolve_target(const std::string& name) {
  std::string current = name;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string link(static_cast<std::size_t>(st.st_size) + 256, '\0');
    ssize_t n = readlink(current.c_str(), link.data(), link.size());
    if (n < 0) return current;
    link.resize(static_cast<std::size_t>(n));
    current = link[0] == '/' ? link : beside(current, link);
  }
  return current;
}

std::optional<placement_error> place_all(const std::vector<finished_file>& files,
                                         const std::vector<std::string>& stale,
                                         const std::function<bool()>& stop) {
  staging area;  // removed, with what is left in it, on every way out
  std::vector<move> moves;
  std::vector<std::pair<std::string, std::string>> moved_away;
  auto fail = [&](placement_error error) {
    undo(moves, moved_away);
    return std::optional<placement_error>(error);
  };
  // Staging: every new file beside its target, with the mode it will have.
  for (const finished_file& file : files) {
    move m;
    m.target = resolve_target(file.target);
    struct stat old;
    bool exists = stat(m.target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return fail(write_error(file.target, errno));
    if (exists && S_ISDIR(old.st_mode)) return fail({file.target + ": is a directory"});
    hidden_file staged = area.new_file(m.target);
    if (staged.fd < 0) return fail(write_error(m.target, staged.error));
    m.staged = staged.name;
    moves.push_back(m);
    move& added = moves.back();
    mode_t mode = exists ? (old.st_mode & 07777) : default_mode();
    int error = stage(file.source, staged, mode);
    close(staged.fd);
    if (error == EEXIST)
      return fail({"cannot write " + added.target + ": its staged file was replaced"});
    if (error != 0) return fail(write_error(added.target, error));
    if (exists && S_ISREG(old.st_mode)) {
      int keep_error = 0;
      auto backup = keep_old(area, added.target, mode, keep_error);
      if (!backup) return fail(write_error(added.target, keep_error));
      added.backup = *backup;
    }
    if (stop()) return fail({""});
  }
  for (const std::string& name : stale) {
    hidden_file away = area.new_file(name);
    if (away.fd < 0) return fail(write_error(name, away.error));
    close(away.fd);
    if (rename(name.c_str(), away.name.c_str()) != 0) {
      int e = errno;
      unlink(away.name.c_str());
      return fail(write_error(name, e));
    }
    moved_away.emplace_back(name, away.name);
  }
  // Placing: each rename replaces one file whole; a failure or a stop
  // between two of them puts the earlier files back.
  for (move& m : moves) {
    if (stop()) return fail({""});
    if (rename(m.staged.c_str(), m.target.c_str()) != 0) return fail(write_error(m.target, errno));
    m.placed = true;
  }
  return std::nullopt;
}

std::optional<int> named_descriptor(const std::string& name) {
  if (name == "/dev/stdin") return 0;
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
    std::string_view digits = std::string_view(name).substr(prefix.size());
    int fd = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (error == std::errc() && end == digits.data() + digits.size() && digits[0] != '+') return fd;
  }
  return std::nullopt;
}

}  // namespace snipt_render
