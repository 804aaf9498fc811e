// The fonts a user chooses, and the font map that holds them.
#include "snipt_render/chosen_fonts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "postscript/format.h"
#include "snipt_render/child_process.h"
#include "snipt_render/cidfmap.h"

namespace snipt_render {
namespace {

// The variables fontconfig reads the user's configuration and fonts by.
constexpr std::string_view fontconfig_variables[] = {
    "HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
    "XDG_CACHE_HOME", "FONTCONFIG_FILE", "FONTCONFIG_PATH",
};

// The font `argument` names, checked, with its path made absolute: gs
// reads it from a directory of its own.
std::variant<font_file, std::string> choose_font(const std::string& argument,
                                                 const run_command& run) {
  // find_font decides whether the argument needs a lookup; the wrapper only notes that one took
  // place, so that a later message can add the file fontconfig answered with.
  bool looked_up = false;
  auto fc_match = [&](const std::vector<std::string>& argv) {
    looked_up = true;
    return run(argv);
  };
  auto found = find_font(argument, fc_match);
  if (auto* message = std::get_if<std::string>(&found)) return *message;
  font_file font = std::get<font_file>(found);
  std::string name = looked_up ? argument + " (fontconfig: " + font.path + ")" : argument;
  if (auto problem = check_font_file(name, font)) return *problem;
  char* real = realpath(font.path.c_str(), nullptr);
  if (real == nullptr) return name + ": cannot read: " + std::strerror(errno);
  font.path = real;
  std::free(real);
  return font;
}

// write may accept only part of the bytes, so the rest is offered again until none is left. An
// interrupted call is repeated; another error ends the loop with errno still set for the caller's
// message.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

// Mincho is handled first, so its message is the one returned when both fail, and a failure of the
// second drops the font already found. An empty argument adds nothing; two of them give an empty
// list, which is a success.
std::variant<std::vector<chosen_font>, std::string> choose_fonts(const std::string& mincho,
                                                                 const std::string& gothic,
                                                                 const run_command& run) {
  std::vector<chosen_font> fonts;
  for (const auto& [cidfont, argument] : {std::pair{snipt::format::mincho_font, &mincho},
                                          std::pair{snipt::format::gothic_font, &gothic}}) {
    if (argument->empty()) continue;
    auto font = choose_font(*argument, run);
    if (auto* message = std::get_if<std::string>(&font)) return *message;
    fonts.push_back({std::string(cidfont), std::get<font_file>(font)});
  }
  return fonts;
}

std::vector<std::string> fontconfig_environment(const std::vector<std::string>& caller) {
  std::vector<std::string> environment{"PATH=/usr/bin:/bin"};
  for (std::string_view variable : fontconfig_variables) {
    for (const std::string& entry : caller) {
      // The character after the name must be '=': "HOMEDIR=/h" starts with HOME but has a D there.
      // The size test comes first, so a bare "HOME" is skipped before that character is looked at.
      if (entry.size() > variable.size() && entry.starts_with(variable) &&
          entry[variable.size()] == '=') {
        environment.push_back(entry);
        break;
      }
    }
  }
  return environment;
}

// A run that did not start gives its error and -1. One that exited gives error 0 and its exit
// status; one that ended otherwise, as by a signal, gives error 0 and -1, with the output in both
// cases.
program_output run_for_output(child_job job, const supervision& setup, supervision_result& ran) {
  job.keep_output = true;
  ran = supervise({job}, setup);
  if (ran.end == run_end::not_started) return program_output{ran.error, -1, {}};
  const child_state& state = ran.states.front();
  bool exited = state.exited && WIFEXITED(state.wait_status);
  return program_output{0, exited ? WEXITSTATUS(state.wait_status) : -1, state.output};
}

run_command fc_match_runner(const std::string& path_variable,
                            const std::vector<std::string>& environment, const supervision& setup,
                            supervision_result& last) {
  // The path, environment and setup are copied into the runner, while last is written through a
  // reference. The command's first word is dropped for the path found, so argv must not be empty.
  // When fc-match is not found, last keeps its earlier value.
  return [path_variable, environment, setup, &last](const std::vector<std::string>& argv) {
    auto program = find_program("fc-match", path_variable);
    if (!program) return program_output{ENOENT, -1, {}};
    return run_for_output(
        {.program = *program, .args = {argv.begin() + 1, argv.end()}, .environment = environment},
        setup, last);
  };
}

// The opening line is a PostScript comment. Each entry ends its own line, so map_text begins on a
// fresh one and follows byte for byte, even when fonts is empty.
std::string font_map_with(const std::vector<chosen_font>& fonts, std::string_view map_text) {
  std::string text = "% The fonts chosen on snipt-render's command line, then the font map.\n";
  for (const chosen_font& chosen : fonts) text += cidfmap_entry(chosen.cidfont, chosen.font) + "\n";
  return text.append(map_text);
}

std::optional<std::string> write_font_map(const std::string& target, const std::string& map,
                                          const std::vector<chosen_font>& fonts) {
  // Not blocking, so that a FIFO is refused rather than waited on.
  int in = open(map.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat st;
  // The type is taken from the open descriptor, so the file checked is the file read. A directory
  // can be opened for reading too, and is refused here.
  if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (in >= 0) close(in);
    return "cannot read the font map " + map;
  }
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(in);
      return "cannot read the font map " + map;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(in);
  // The map has been read in full by now, so an unreadable one leaves no target behind. O_EXCL
  // makes an existing target an error instead of overwriting it.
  int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool written = out >= 0 && write_all(out, font_map_with(fonts, text));
  int error = errno;
  // close can report a write error that came late, so its failure counts too, but only if the
  // writes succeeded: otherwise the earlier error, saved before close could change errno, is the
  // one to report.
  if (out >= 0 && close(out) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) return "cannot write the font map " + target + ": " + std::strerror(error);
  return std::nullopt;
}

}  // namespace snipt_render
