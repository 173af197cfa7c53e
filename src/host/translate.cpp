// Message translation through the C library's gettext catalogs.

#include "host/text.h"

#include <libintl.h>

#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace {

// Catalogs are added at start-up and read by every Translate, possibly from several threads.
struct Catalogs {
    std::shared_mutex mutex;
    std::string directory;
    std::vector<std::string> domains;
};

Catalogs& TheCatalogs() {
    static Catalogs catalogs;
    return catalogs;
}

}  // namespace

void TranslatorInitialize(const char* directory, bool) {
    Catalogs& catalogs = TheCatalogs();
    const std::unique_lock lock(catalogs.mutex);
    catalogs.directory = directory != nullptr ? directory : "";
}

void TranslatorAddCatalog(const char* name) {
    if (name == nullptr || *name == '\0') return;
    Catalogs& catalogs = TheCatalogs();
    const std::unique_lock lock(catalogs.mutex);
    // Without a directory of our own the domain keeps gettext's default location.
    if (!catalogs.directory.empty()) bindtextdomain(name, catalogs.directory.c_str());
    bind_textdomain_codeset(name, "UTF-8");
    catalogs.domains.emplace_back(name);
}

std::string Translate(const std::string& text) {
    // gettext maps the empty message to the catalog's header, which is no translation.
    if (text.empty()) return text;
    Catalogs& catalogs = TheCatalogs();
    const std::shared_lock lock(catalogs.mutex);
    for (const std::string& domain : catalogs.domains) {
        const char* translation = dgettext(domain.c_str(), text.c_str());
        if (translation != nullptr && text != translation) return translation;
    }
    return text;
}
