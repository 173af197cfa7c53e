#include "host/machine/simulated/simulated_sysconf.h"

#include "host/errors.h"
#include "host/machine/files.h"
#include "host/xml.h"

namespace host {

namespace {

constexpr size_t kDatabaseMaxBytes = 64 << 20;

}  // namespace

void SimulatedSysconf::Load(const DescriptionElement& element) {
    if (mLoaded) element.Fail("a machine has one configuration database");
    element.AllowAttributes({"file"});
    mLoaded = true;
    if (!element.Has("file")) {
        // The <sysconf> element itself holds the database, which is searched below its root.
        mText = element.Xml().GetXmlString();
        return;
    }
    element.AllowNoChildren();
    const std::string file = element.Path("file");
    const WholeFile database = ReadRegularFile(file, kDatabaseMaxBytes);
    if (!database.bytes) element.FailAttribute("file", file + ": " + database.problem);
    mText.assign(database.bytes->begin(), database.bytes->end());
    // A database that does not parse fails here, where the message can name its file.
    try {
        XmlObject parsed(mText);
    } catch (const KelError& error) {
        element.FailAttribute("file", file + ": " + error.GetDescription());
    }
}

}  // namespace host
