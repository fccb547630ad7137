/*
 * Checks that the test application runs on Qt's offscreen platform.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

TEST(Smoke, OffscreenApplicationRuns) {
  EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}
