// The error a parameter raises for a value it does not take, as the cases read it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/errors.h"

constexpr char kRange[] = "Parameter outside acceptable range";

/// The description of the error that taking the text raises, or "accepted"; the error must be the
/// range error.
inline std::string RangeRefusal(const std::function<void()>& take, const std::string& text) {
    try {
        take();
    } catch (const FrontendError& error) {
        EXPECT_EQ(error.GetTitle(), kRange) << text;
        return error.GetDescription();
    }
    return "accepted";
}
