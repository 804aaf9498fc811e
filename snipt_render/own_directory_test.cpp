#include "snipt_render/own_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace snipt_render {
namespace {

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

TEST(OwnDirectory, RemovesWhatDeadRunsLeftAndNothingElse) {
  std::string parent = "/tmp/own_directory_test.XXXXXX";
  ASSERT_NE(mkdtemp(parent.data()), nullptr);
  own_directory living;
  ASSERT_TRUE(living.make(parent, "run"));
  // What a killed run left: a marked directory nobody holds, with files in
  // it; and one not marked yet, which a run may be about to lock.
  ASSERT_EQ(mkdir((parent + "/run.dead").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((parent + "/run.dead/sub").c_str(), 0700), 0);
  std::ofstream(parent + "/run.dead/.held");
  std::ofstream(parent + "/run.dead/sub/page.png") << "x";
  ASSERT_EQ(mkdir((parent + "/run.unmarked").c_str(), 0700), 0);
  // A link under the same name leads nowhere: what it points to stays.
  ASSERT_EQ(mkdir((parent + "/kept").c_str(), 0700), 0);
  std::ofstream(parent + "/kept/file") << "x";
  ASSERT_EQ(symlink("kept", (parent + "/run.link").c_str()), 0);
  ASSERT_EQ(mkdir((parent + "/other.dead").c_str(), 0700), 0);

  own_directory next;
  ASSERT_TRUE(next.make(parent, "run"));
  EXPECT_FALSE(exists(parent + "/run.dead"));
  EXPECT_TRUE(exists(living.path())) << "the living run's directory";
  EXPECT_TRUE(exists(parent + "/kept/file"));
  EXPECT_TRUE(exists(parent + "/run.link"));
  EXPECT_TRUE(exists(parent + "/other.dead"));
  EXPECT_TRUE(exists(parent + "/run.unmarked"));

  std::string made = next.path();
  next.remove();
  EXPECT_FALSE(exists(made));
  living.remove();
  std::error_code ignored;
  std::filesystem::remove_all(parent, ignored);
}

}  // namespace
}  // namespace snipt_render
