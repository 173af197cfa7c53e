// A device's named objects, its tests and its diagnoses: lookup, replacement and display label.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

/// The first entry of that exact name, or null.
template <class T>
T* FindByName(const std::vector<T*>& list, const std::string& name) {
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const T* entry) { return entry && entry->GetName() == name; });
    return found == list.end() ? nullptr : *found;
}

/// Deletes the first entry other than `newcomer` that bears its name, so that the newcomer replaces it.
template <class T>
void RemoveNamesake(std::vector<T*>& list, const T& newcomer) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const T* entry) {
        return entry && entry != &newcomer && entry->GetName() == newcomer.GetName();
    });
    if (found == list.end()) return;
    const T* namesake = *found;
    list.erase(found);
    delete namesake;
}

/// What an element is shown as: its caption, or its name when it has none.
inline const std::string& CaptionOrName(const std::string& caption, const std::string& name) {
    return caption.empty() ? name : caption;
}
