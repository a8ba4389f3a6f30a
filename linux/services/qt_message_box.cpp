/*
 * Shows a modal box and blocks until it is dismissed. The constructor wraps the text, sizes the
 * window from the result and places the button; Exec then shows the window and runs a local event
 * loop. A key or a click calls close(), the window turns invisible, and the visibleChanged handler
 * quits that loop, so Show returns. Painting reuses the layout and the button rectangle worked out
 * in the constructor.
 */
#include "qt_message_box.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QRasterWindow>
#include <QScreen>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

// Drawn with QtGui alone: the widget library would be loaded and relocated at every start, and
// kept resident, for a box that most runs never show.
namespace {
constexpr int kMargin = 16;
constexpr int kMaxTextWidth = 420;

class BoxWindow final : public QRasterWindow {
 public:
  BoxWindow(const QString& text, const QString& caption) : layout_(text, font_) {
    setTitle(caption);
    setFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    setModality(Qt::ApplicationModal);
    const QFontMetrics metrics(font_);
    // A path has no blanks to break at: words where possible, anywhere where not.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    layout_.beginLayout();
    qreal height = 0;
    qreal width = 0;
    // Stacks the lines downwards and keeps the widest natural width, so a short text gets a box
    // narrower than kMaxTextWidth allows.
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
      line.setLineWidth(kMaxTextWidth);
      line.setPosition(QPointF(0, height));
      height += line.height();
      width = std::max(width, line.naturalTextWidth());
    }
    layout_.endLayout();
    const int text_width = static_cast<int>(std::ceil(width));
    const int text_height = static_cast<int>(std::ceil(height));
    const QSize button_size(std::max(80, metrics.horizontalAdvance(QStringLiteral("OK")) + 24),
                            metrics.height() + 12);
    // Three margins in height: above the text, between text and button, below the button. A 200x40
    // text with an 80x30 button gives a 232x118 box and puts the button at 76,72.
    const QSize box(std::max(text_width, button_size.width()) + 2 * kMargin,
                    text_height + button_size.height() + 3 * kMargin);
    button_ = QRect(QPoint((box.width() - button_size.width()) / 2,
                           box.height() - kMargin - button_size.height()),
                    button_size);
    resize(box);
    // Equal limits fix the size, as the layout and button_ are not worked out again on a resize.
    setMinimumSize(box);
    setMaximumSize(box);
    QWindow* parent = QGuiApplication::focusWindow();
    if (QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
      const QRect area = s->geometry();
      setPosition(area.center() - QPoint(box.width() / 2, box.height() / 2));
    }
    // With loop_ as the context, the connection ends when loop_ is destroyed, which happens before
    // the window's base class is torn down.
    connect(this, &QWindow::visibleChanged, &loop_, [this](bool visible) {
      if (!visible) loop_.quit();
    });
  }

  void Exec() {
    show();
    requestActivate();
    loop_.exec();
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    const QPalette palette = QGuiApplication::palette();
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(0, 0), size()), palette.window());
    painter.setPen(palette.windowText().color());
    layout_.draw(&painter, QPointF(kMargin, kMargin));
    painter.fillRect(button_, palette.button());
    painter.setPen(palette.dark().color());
    // A one-pixel outline reaches one pixel past its rectangle's size, so it is shrunk to stay
    // within the fill.
    painter.drawRect(button_.adjusted(0, 0, -1, -1));
    // The one button always has the focus: Return, Enter, Space and Escape all press it.
    painter.setPen(QPen(palette.highlight().color(), 1, Qt::DotLine));
    painter.drawRect(button_.adjusted(3, 3, -4, -4));
    painter.setFont(font_);
    painter.setPen(palette.buttonText().color());
    painter.drawText(button_, Qt::AlignCenter, QStringLiteral("OK"));
  }

  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
      case Qt::Key_Escape:
        close();
        break;
      default:
        break;
    }
    event->accept();
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (button_.contains(event->position().toPoint())) close();
    event->accept();
  }

 private:
  // Declared before layout_, which is built from it: members are initialized in this order.
  QFont font_ = QGuiApplication::font();
  QTextLayout layout_;
  QRect button_;
  QEventLoop loop_;
};
}  // namespace

void QtMessageBox::Show(const QString& text, const QString& caption) {
  BoxWindow box(text, caption);
  box.Exec();
}
