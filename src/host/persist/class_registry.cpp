// The registry through which a stored object is re-created from its class name.

#include <string>
#include <unordered_map>

#include "host/persist.h"

namespace {

// Local to a function, so that it exists before the registrars of other libraries run during
// their static initialisation.
std::unordered_map<std::string, ClassRegistration>& Registrations() {
    static std::unordered_map<std::string, ClassRegistration> registrations;
    return registrations;
}

}  // namespace

// The first registration of a name stands: a library loaded later cannot change the class that
// a stored name re-creates.
void PersistentClassRegistry::RegisterPersistentClass(const ClassRegistration& registration) {
    if (registration.factory == nullptr) return;
    Registrations().try_emplace(registration.className, registration);
}

Persistent* PersistentClassRegistry::Create(const std::string& className) {
    const auto& registrations = Registrations();
    const auto found = registrations.find(className);
    return found != registrations.end() ? found->second.factory() : nullptr;
}
