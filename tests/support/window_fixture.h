#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <memory>

#include "fake_services.h"
#include "pattern_window.h"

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
