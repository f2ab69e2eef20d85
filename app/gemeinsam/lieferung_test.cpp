#include "gemeinsam/lieferung.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(Lieferung, DownloadNameCannotBreakTheHeader) {
  EXPECT_EQ(anhangKopf("kappe.stl"), "attachment; filename=\"kappe.stl\"");
  EXPECT_EQ(anhangKopf("a\"b\\c\r\nSet-Cookie: x\t\x7f.stl"), "attachment; filename=\"abcSet-Cookie: x.stl\"");
  EXPECT_EQ(anhangKopf("k\xC3\xA4ppchen.stl"), "attachment; filename=\"k\xC3\xA4ppchen.stl\"");
}

TEST(Lieferung, JsonAndRaw) {
  Lieferung j = Lieferung::json(400, {{"fehler", "x"}});
  EXPECT_EQ(j.status, 400);
  EXPECT_EQ(j.art, "application/json; charset=utf-8");
  EXPECT_EQ(j.daten, R"({"fehler":"x"})");
  EXPECT_FALSE(j.ablage);
  // A value the writer refuses keeps status and type, with an empty object as body.
  Lieferung kaputt = Lieferung::json(404, {{"a", "\xc3"}});
  EXPECT_EQ(kaputt.status, 404);
  EXPECT_EQ(kaputt.art, "application/json; charset=utf-8");
  EXPECT_EQ(kaputt.daten, "{}");
  // Numbers JSON cannot carry become null; the reply stays well-formed.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(Lieferung::json(200, {{"v", {nan, inf, -inf, 1.5}}}).daten, R"({"v":[null,null,null,1.5]})");
  Lieferung r = Lieferung::roh("[1]");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.art, "application/json; charset=utf-8");
  EXPECT_EQ(r.daten, "[1]");
  EXPECT_FALSE(r.ablage);
}

}  // namespace
