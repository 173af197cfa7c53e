/*
 * Turns the component's reply text into an element and words its error elements for the operator;
 * text that does not parse and a reply that is itself an error both end in a RunnerError.
 */
#include "reply.h"

#include "host/errors.h"
#include "runner_error.h"

XmlObject ReadReply(const std::string& reply) {
    XmlObject element;
    try {
        element = XmlObject(reply);
    } catch (const KelError& error) {
        throw RunnerError("the component's reply is not XML: " + error.GetDescription());
    }
    if (element.GetTag() == xmldef::error) throw RunnerError(ErrorLine(element));
    return element;
}

std::string ErrorLine(const XmlObject& error) {
    std::string line = error.GetAttributeValue(xmldef::key, "");
    const std::string& description = error.GetContent();
    if (!description.empty()) line += (line.empty() ? "" : ": ") + description;
    return line.empty() ? "the component reported an error without a title" : line;
}

std::vector<std::string> DeviceErrors(const XmlObject& reply) {
    std::vector<std::string> errors;
    // Looks one level below the root's children; a root that is itself an error has already been
    // raised by ReadReply.
    for (const XmlObject& device : reply.Children()) {
        for (const XmlObject& child : device.Children()) {
            if (child.GetTag() == xmldef::error) errors.push_back(ErrorLine(child));
        }
    }
    return errors;
}
