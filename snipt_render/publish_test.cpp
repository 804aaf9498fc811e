/*
 * Runs place_all, resolve_target and directory_of against real files in a temporary directory. The
 * fixture plays both sides: it writes finished pages into a subdirectory as gs would, and older
 * outputs beside it under the names to be replaced. Tests then call place_all with a stop function
 * and compare the resulting names, contents, modes and open descriptors with what is expected. The
 * last test needs no files and uses no fixture.
 */
#include "snipt_render/publish.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace snipt_render {
namespace {

class Publish : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = "/tmp/publish_test.XXXXXX";
    // mkdtemp replaces the X's in `name` itself, so the path is copied to dir_ only afterwards.
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
    ASSERT_EQ(mkdir(made("").c_str(), 0700), 0);
  }
  void TearDown() override {
    // The error_code overload does not throw, so a failed removal cannot break the test run.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  // A file gs made, in a directory of its own as gs's are.
  std::string made(const std::string& name) const { return dir_ + "/gs/" + name; }

  static void write(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
  }
  static std::string read(const std::string& path) {
    struct stat st;
    // Asked first, because opening a directory as an ifstream can succeed and would then read as
    // an empty file.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "<directory>";
    std::ifstream in(path);
    if (!in) return "<none>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names and contents in the directory: "name=text ..." in order.
  std::string listing() const {
    std::string text;
    for (const char* name : {"out-1.png", "out-2.png", "out-3.png", "out-4.png"})
      text += std::string(name) + "=" + read(at(name)) + " ";
    return text;
  }
  // Files gs made for pages 1..n, with the text "newN".
  std::vector<finished_file> new_pages(int n) const {
    std::vector<finished_file> files;
    for (int i = 1; i <= n; ++i) {
      std::string page = "page-" + std::to_string(i) + ".png";
      // For i = 2 this writes "new2" to gs/page-2.png, with out-2.png as its target. place_all
      // renames the sources away, so each call needs a fresh set.
      write(made(page), "new" + std::to_string(i));
      files.push_back({made(page), at("out-" + std::to_string(i) + ".png")});
    }
    return files;
  }
  void old_pages(int n) const {
    for (int i = 1; i <= n; ++i)
      write(at("out-" + std::to_string(i) + ".png"), "old" + std::to_string(i));
  }
  // Whether a staged or kept file of ours is left in the directory.
  bool hidden_left() const {
    DIR* d = opendir(dir_.c_str());
    bool found = false;
    while (dirent* entry = readdir(d))
      found |= std::string(entry->d_name).starts_with(".snipt-render");
    closedir(d);
    return found;
  }

  std::string dir_;
};

const auto never = [] { return false; };

// Pages 1 and 2 are overwritten by renames; 3 and 4 are passed as stale, moved into the hidden
// directory and removed with it.
TEST_F(Publish, ReplacesTheSetAndRemovesItsHigherPages) {
  old_pages(4);
  auto files = new_pages(2);
  auto error = place_all(files, {at("out-3.png"), at("out-4.png")}, never);
  ASSERT_FALSE(error) << error->message;
  EXPECT_EQ(listing(), "out-1.png=new1 out-2.png=new2 out-3.png=<none> out-4.png=<none> ");
}

TEST_F(Publish, LeavesTheEarlierSetAsItWasOnAStopOrAFailure) {
  struct {
    const char* name;
    int stop_after;           // calls of stop() that say no; -1 never stops
    bool page_2_a_directory;  // the second target cannot be replaced
  } cases[] = {
      {"stopped while staging", 1, false},
      {"stopped before the first rename", 2, false},
      {"stopped between two renames", 3, false},
      {"a directory in the way of page 2", -1, true},
  };
  for (const auto& c : cases) {
    // Each case gets an empty directory of its own; gtest calls these two only once a test.
    TearDown();
    SetUp();
    old_pages(3);
    // place_all refuses a directory while staging, when page 1 is already staged and backed up, so
    // both must be cleared away.
    if (c.page_2_a_directory) {
      unlink(at("out-2.png").c_str());
      mkdir(at("out-2.png").c_str(), 0755);
    }
    int calls = 0;
    // With two files, place_all asks once after staging each and once before each rename, four
    // calls in all. A stop_after of 1 says yes at the second call, with both staged; 2 at the
    // third, when out-3.png has already been moved away; 3 at the fourth, when page 1 is in place
    // and must be restored from its backup.
    auto stop = [&] { return c.stop_after >= 0 && calls++ >= c.stop_after; };
    auto files = new_pages(2);
    auto error = place_all(files, {at("out-3.png")}, stop);
    ASSERT_TRUE(error) << c.name;
    // An empty message tells a stop from a failure.
    EXPECT_EQ(error->message, c.page_2_a_directory ? at("out-2.png") + ": is a directory" : "")
        << c.name;
    EXPECT_EQ(listing(), std::string("out-1.png=old1 out-2.png=") +
                             (c.page_2_a_directory ? "<directory>" : "old2") +
                             " out-3.png=old3 out-4.png=<none> ")
        << c.name;
    EXPECT_FALSE(hidden_left()) << c.name;
  }
}

TEST_F(Publish, KeepsTheModeAndReplacesWhatALinkPointsTo) {
  write(at("real.pdf"), "old");
  chmod(at("real.pdf").c_str(), 0600);
  // The link's text is relative, so it has to be resolved from the link's own directory, not the
  // working directory of the test.
  ASSERT_EQ(symlink("real.pdf", at("link.pdf").c_str()), 0);
  write(made("out.pdf"), "new");
  auto error = place_all({{made("out.pdf"), at("link.pdf")}}, {}, never);
  ASSERT_FALSE(error) << error->message;
  struct stat link_stat;
  // lstat looks at the link itself, to show that it was not replaced by a plain file.
  ASSERT_EQ(lstat(at("link.pdf").c_str(), &link_stat), 0);
  EXPECT_TRUE(S_ISLNK(link_stat.st_mode));
  EXPECT_EQ(read(at("real.pdf")), "new");
  struct stat st;
  ASSERT_EQ(stat(at("real.pdf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(Publish, GivesANewFileTheModeTheUmaskLeaves) {
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    mode_t saved = umask(mask);
    write(made("out.pdf"), "new");
    auto error = place_all({{made("out.pdf"), at("new.pdf")}}, {}, never);
    // Restored before the assertion, which would otherwise leave the process with the changed
    // umask on a failure.
    umask(saved);
    ASSERT_FALSE(error) << error->message;
    struct stat st;
    ASSERT_EQ(stat(at("new.pdf").c_str(), &st), 0);
    // A umask of 022 gives 0644, and 077 gives 0600.
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << "umask " << mask;
    // A file left here would hand its mode to the next round's file, and the new umask would go
    // untested.
    unlink(at("new.pdf").c_str());
  }
}

TEST_F(Publish, LeavesNoDescriptorOpen) {
  auto open_descriptors = [] {
    // The count includes "." and ".." and the descriptor of this listing; they are in both counts,
    // so they cancel out.
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (readdir(d) != nullptr) ++n;
    closedir(d);
    return n;
  };
  int before = open_descriptors();
  // Two old pages under three new ones cover targets with a backup and one without.
  old_pages(2);
  auto placed = place_all(new_pages(3), {}, never);
  EXPECT_FALSE(placed);
  // The fourth target is now a directory, so the call fails after three files have been staged.
  mkdir(at("out-4.png").c_str(), 0755);
  auto failed = place_all(new_pages(4), {}, never);
  EXPECT_TRUE(failed);
  EXPECT_EQ(open_descriptors(), before);
}

TEST_F(Publish, FollowsChainsOfLinks) {
  ASSERT_EQ(mkdir(at("sub").c_str(), 0755), 0);
  // a -> sub/b -> c (beside b) -> the absolute name of d
  ASSERT_EQ(symlink("sub/b", at("a").c_str()), 0);
  ASSERT_EQ(symlink("c", at("sub/b").c_str()), 0);
  ASSERT_EQ(symlink(at("d").c_str(), at("sub/c").c_str()), 0);
  EXPECT_EQ(resolve_target(at("a")), at("d"));
  // A loop ends at one of its links.
  ASSERT_EQ(symlink("loop-2", at("loop-1").c_str()), 0);
  ASSERT_EQ(symlink("loop-1", at("loop-2").c_str()), 0);
  // resolve_target gives up after 40 links. Which link it ends at depends on whether that limit is
  // even or odd, so either is accepted.
  std::string end = resolve_target(at("loop-1"));
  EXPECT_TRUE(end == at("loop-1") || end == at("loop-2")) << end;
}

// The first name does not exist, so lstat fails and it comes back unchanged; directory_of works on
// the text alone.
TEST(ResolveTarget, EndsAtANameThatIsNoLink) {
  EXPECT_EQ(resolve_target("/nonexistent/x.pdf"), "/nonexistent/x.pdf");
  EXPECT_EQ(directory_of("x.pdf"), ".");
  EXPECT_EQ(directory_of("/x.pdf"), "/");
  EXPECT_EQ(directory_of("a/b/x.pdf"), "a/b");
}

}  // namespace
}  // namespace snipt_render
