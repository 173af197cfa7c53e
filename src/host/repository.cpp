// The host's data-repository provider, kept for whoever asks.

#include <atomic>

#include "host/text.h"

namespace {

std::atomic<DataRepositoryProvider> gProvider{nullptr};

}  // namespace

void setDataRepositoryProvider(DataRepositoryProvider provider) {
    gProvider.store(provider);
}

DataRepositoryProvider getDataRepositoryProvider() {
    return gProvider.load();
}
