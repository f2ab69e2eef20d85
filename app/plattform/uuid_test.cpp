#include "plattform/uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace plattform {
namespace {

TEST(Uuid, NewOnesAreVersion4InUpperCaseAndDistinct) {
  std::set<std::string> gesehen;
  for (int i = 0; i < 200; ++i) {
    const std::string t = Uuid::neu().text();
    ASSERT_EQ(t.size(), 36u);
    EXPECT_EQ(t[14], '4') << t;
    EXPECT_NE(std::string("89AB").find(t[19]), std::string::npos) << t;
    for (char c : t) EXPECT_FALSE(c >= 'a' && c <= 'z') << t;
    EXPECT_EQ(Uuid::aus(t)->text(), t);
    gesehen.insert(t);
  }
  EXPECT_EQ(gesehen.size(), 200u);
}

TEST(Uuid, ReadingAcceptsEitherCaseAndNothingElse) {
  const auto klein = Uuid::aus("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  ASSERT_TRUE(klein);
  EXPECT_EQ(klein->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(klein, Uuid::aus("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
  for (const char* falsch : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
                             "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                             "E621E1F8_C36C-495A-93FC-0C247A3E6E5F", "{621E1F8-C36C-495A-93FC-0C247A3E6E5}"})
    EXPECT_FALSE(Uuid::aus(falsch)) << falsch;
}

}  // namespace
}  // namespace plattform
