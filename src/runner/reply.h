// Reading the component's replies.
#pragma once

#include <string>
#include <vector>

#include "host/xml.h"

/// The reply as an element; raises a RunnerError with the component's error title and
/// description when the reply is an error, or when it is not XML at all.
XmlObject ReadReply(const std::string& reply);

/// The operator's line for an error element: "TITLE: DESCRIPTION", or the title alone.
std::string ErrorLine(const XmlObject& error);

/// The operator's lines for the errors that ended the identification of the reply's devices
/// early: what was found before is in the reply, but it is not the whole machine.
std::vector<std::string> DeviceErrors(const XmlObject& reply);
