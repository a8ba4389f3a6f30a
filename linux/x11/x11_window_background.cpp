/*
 * Sets the window's background pixel over the toolkit's own X connection, and reports false when
 * there is none.
 */
#include "x11_window_background.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdint>

#if defined(VISTREL_WITH_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>

bool SetBlackWindowBackground(QWindow& window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (connection == nullptr) return false;
  // Pixel 0 is black in the true-colour visuals the toolkit uses on X11.
  const std::uint32_t black = 0;
  // winId() creates the native window if needed. The request is only queued here, unchecked, so
  // true means queued, not yet carried out by the server.
  xcb_change_window_attributes(connection, static_cast<xcb_window_t>(window.winId()),
                               XCB_CW_BACK_PIXEL, &black);
  return true;
}
#else
bool SetBlackWindowBackground(QWindow& /*window*/) { return false; }
#endif
