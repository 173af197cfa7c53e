// The host's error classes. Each is thrown by value and caught by reference; the XML form is
//   <error errorCode="A.B" key="TITLE" detail="THIRD TEXT">DESCRIPTION</error>
// with A.B the cross-reference, and an empty errorCode or detail left out.
#pragma once

#include <exception>
#include <string>

class XmlObject;

/// A message for the operator that does not stop the work: a caption and a text.
class KelWarning : public std::exception {
public:
    KelWarning(std::string caption, std::string text);
    ~KelWarning() override;

    const std::string& GetCaption() const { return mCaption; }
    const std::string& GetText() const { return mText; }

    /// Sets the cross-reference, the errorCode "A.B" of the XML form: the area (a device
    /// class, or "frontEnd") and the item within it (a test, or an operation).
    void CrossReference(const std::string& area, const std::string& item);
    const std::string& GetErrorCode() const { return mErrorCode; }

    virtual XmlObject MakeXmlObject() const;
    /// The text of MakeXmlObject().
    std::string GetXml() const;
    virtual const char* GetTagName() const;

    const char* what() const noexcept override { return mCaption.c_str(); }

private:
    std::string mCaption;
    std::string mText;
    std::string mErrorCode;
};

/// The host's error: a title, a description and a third text (the detail).
class KelError : public KelWarning {
public:
    KelError(std::string title, std::string description, std::string text);
    ~KelError() override;

    const std::string& GetTitle() const { return GetCaption(); }
    const std::string& GetDescription() const { return GetText(); }
    const std::string& GetDetail() const { return mDetail; }

    XmlObject MakeXmlObject() const override;
    const char* GetTagName() const override;

private:
    std::string mDetail;
};

/// An error in what the operator or host asked for: a bad parameter value or retry count.
class FrontendError : public KelError {
public:
    FrontendError(std::string title, std::string description);
    ~FrontendError() override;
};
