// The headers nearly every test file includes, precompiled once for all test programs.
#pragma once

#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>
