#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "window_fixture.h"

namespace {
int RowsDiffering(const QImage& a, const QImage& b) {
  int rows = 0;
  for (int y = 0; y < a.height(); ++y) {
    rows += std::memcmp(a.constScanLine(y), b.constScanLine(y),
                        static_cast<std::size_t>(a.bytesPerLine())) != 0;
  }
  return rows;
}

// The platform's answer to "is this picture exact on its screen?" stands over the picture, in
// the top strip only, and on the error stream once each time it comes up; it goes when the
// answer is that the picture is exact.
TEST_F(WindowTest, NoticeFollowsTheExactnessCheck) {
  window->HandleKey(Typed('1'));
  const QImage plain = window->Picture();
  std::optional<std::string> answer =
      "Your desktop scales this screen by 175 %: the picture is not pixel-exact.";
  QSize asked;
  const auto check = [&](const QScreen&, QSize picture) {
    asked = picture;
    return answer;
  };
  std::ostringstream err;

  window->SetExactnessCheck(check, err);
  const QImage noticed = window->Picture();
  EXPECT_EQ(asked, plain.size());
  EXPECT_EQ(window->Notice(), answer);
  EXPECT_EQ(err.str(), "vistrel: " + *answer + "\n");
  ASSERT_EQ(noticed.size(), plain.size());
  const int rows = RowsDiffering(noticed, plain);
  EXPECT_GT(rows, 5);
  EXPECT_EQ(RowsDiffering(noticed.copy(0, 60, plain.width(), plain.height() - 60),
                          plain.copy(0, 60, plain.width(), plain.height() - 60)),
            0)
      << "the notice reaches below the top strip";

  window->SetExactnessCheck(check, err);  // the same answer again: not written again
  EXPECT_EQ(err.str(), "vistrel: " + *answer + "\n");

  answer = std::nullopt;
  window->SetExactnessCheck(check, err);
  EXPECT_EQ(window->Notice(), std::nullopt);
  EXPECT_EQ(RowsDiffering(window->Picture(), plain), 0);
  EXPECT_EQ(err.str(),
            "vistrel: Your desktop scales this screen by 175 %: the picture is not "
            "pixel-exact.\n");

  // Sized for neither the old setting of the screen nor the new one, as a compositor may do
  // between the two: the picture is not judged until the window covers its screen again.
  answer = "Your desktop scales this screen by 200 %: the picture is not pixel-exact.";
  asked = QSize();
  const QSize covering = window->size();
  window->showNormal();
  window->resize(covering.width() / 2, covering.height());
  QCoreApplication::processEvents();
  window->Picture();
  EXPECT_EQ(asked, QSize());
  EXPECT_EQ(window->Notice(), std::nullopt);
}
}  // namespace
