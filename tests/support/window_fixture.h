#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <memory>
#include <optional>

#include "fake_services.h"
#include "pattern_window.h"

// A key that typed a character, with no modifier and no key of its own.
inline KeyStroke Typed(char16_t character) { return {0, 0, static_cast<std::int16_t>(character)}; }
// A key that typed nothing: F1, or a digit with Ctrl held.
inline KeyStroke Untyped(std::int16_t key_code, std::int16_t modifiers) {
  return {key_code, modifiers, std::nullopt};
}

// A shown window over fake services, on the offscreen platform.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<PatternWindow>(
        PlatformServices{fakes.processes, fakes.messages, fakes.app});
    window->showFullScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
  }

  FakeServices fakes;
  std::unique_ptr<PatternWindow> window;
};
