// The host's error classes and their XML form.
#include "host/errors.h"

#include <utility>

#include "host/names.h"
#include "host/xml.h"

// Holds a caption and a text, and for errors a further detail, and renders them as one XML
// element. GetXml serializes what MakeXmlObject builds. KelError starts from the base class's
// element and adds its detail to it.
KelWarning::KelWarning(std::string caption, std::string text) : mCaption(std::move(caption)), mText(std::move(text)) {}

KelWarning::~KelWarning() = default;

// Joins the two with a dot, so "disk" and "7" give "disk.7"; a later call replaces the code.
void KelWarning::CrossReference(const std::string& area, const std::string& item) {
    mErrorCode = area + "." + item;
}

XmlObject KelWarning::MakeXmlObject() const {
    XmlObject element;
    element.SetTag(GetTagName());
    if (!mErrorCode.empty()) element.SetAttribute(xmldef::errorCode, mErrorCode);
    element.SetAttribute(xmldef::key, mCaption);
    element.SetContent(mText);
    return element;
}

std::string KelWarning::GetXml() const {
    return MakeXmlObject().GetXmlString();
}

const char* KelWarning::GetTagName() const {
    return xmldef::warning;
}

KelError::KelError(std::string title, std::string description, std::string text)
    : KelWarning(std::move(title), std::move(description)), mDetail(std::move(text)) {}

KelError::~KelError() = default;

XmlObject KelError::MakeXmlObject() const {
    XmlObject element = KelWarning::MakeXmlObject();
    // FrontendError passes an empty detail, so its element has no such attribute.
    if (!mDetail.empty()) element.SetAttribute(xmldef::detail, mDetail);
    return element;
}

const char* KelError::GetTagName() const {
    return xmldef::error;
}

FrontendError::FrontendError(std::string title, std::string description)
    : KelError(std::move(title), std::move(description), "") {}

FrontendError::~FrontendError() = default;
