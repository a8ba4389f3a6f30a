// A machine that lacks what the program would like to find: the hint's font, the help folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "hint_label.h"
#include "window_fixture.h"

namespace {

// The box starts as a null QRect, and uniting a null rectangle with a pixel gives just that pixel,
// so the first hit sets it and later hits stretch it. With no red pixel it stays empty, which the
// caller checks for. White and black both fail the test: white has too much green and blue, black
// too little red.
QRect RedBox(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qRed(p) > 128 && qGreen(p) < 64 && qBlue(p) < 64) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

TEST(MissingHintFont, FallsBackToASerifFaceAndStaysCentred) {
  HintLabel label;
  label.SetFont(QStringLiteral("Vistrel No Such Face"), 30);
  QFont serif;
  serif.setStyleHint(QFont::Serif);
  serif.setFamily(QStringLiteral("serif"));
  // QFont::family() would return the name that was asked for; QFontInfo resolves both fonts to the
  // face really in use.
  EXPECT_EQ(QFontInfo(label.Font()).family(), QFontInfo(serif).family())
      << "the missing face should be replaced by the serif one";

  const int height = label.TextHeight();
  ASSERT_GT(height, 20) << "a 30-point line";
  const QSize screen(1280, 720);
  const QRect strip(0, (screen.height() - height) / 2, screen.width(), height);
  label.SetGeometry(strip);
  QImage image(screen, QImage::Format_RGB32);
  // White ground makes the black corner checked at the end proof that Paint filled the strip.
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the image is read.
    QPainter painter(&image);
    label.Paint(painter);
  }

  const QRect text = RedBox(image);
  ASSERT_FALSE(text.isEmpty()) << "no text was drawn";
  EXPECT_TRUE(strip.contains(text)) << "the text leaves its strip";
  // QRect edges are inclusive, so all four margins count free pixels and 0 means the text touches
  // the edge.
  const int left = text.left() - strip.left();
  const int right = strip.right() - text.right();
  EXPECT_LE(std::abs(left - right), 2) << "margins " << left << " and " << right;
  const int top = text.top() - strip.top();
  const int bottom = strip.bottom() - text.bottom();
  EXPECT_GT(top, 0);
  EXPECT_GT(bottom, 0);
  EXPECT_EQ(image.pixel(strip.left(), strip.top()), qRgb(0, 0, 0)) << "the strip is opaque black";
}

// F1 when the folder beside the program has no Help in it: the program does not look, it hands
// the path to the opener, and that is all.
class MissingHelpFolder : public WindowTest {};

TEST_F(MissingHelpFolder, F1StillHandsThePathToTheOpenerAndNothingElseHappens) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_FALSE(QDir(dir.path()).exists(QStringLiteral("Help")));
  fakes.app.directory = dir.path();
  const PatternState before = window->State();

  window->HandleKey(Untyped(kKeyF1, 0));

  // Fatal on a mismatch, because the next line indexes the first start.
  ASSERT_EQ(fakes.processes.starts.size(), 1U);
  EXPECT_EQ(fakes.processes.starts[0].arguments, QStringList{dir.path() + "/Help/Index.htm"});
  EXPECT_TRUE(fakes.messages.shown.empty());
  EXPECT_TRUE(window->State() == before);
  EXPECT_EQ(window->RedrawRequests(), 0);
  EXPECT_FALSE(window->Blink().HintVisible()) << "a started opener dismisses the hint";
  EXPECT_EQ(fakes.app.ended, 0);
}

}  // namespace
