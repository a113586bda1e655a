// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/FakeTempoOutput.h"

#include <algorithm>
#include <cstring>

namespace pulmetra {

// Records measures and sample starts under one mutex, so a test can read copies from another
// thread. A sender counts itself as entered, waits while the output is held, and only then has its
// measures recorded. The listener set here doubles as the started flag until Stop clears it.
void FakeTempoOutput::Start(TempoOutputListener* listener) {
    const std::scoped_lock lock(FMutex);
    FListener = listener;
}

void FakeTempoOutput::Send(const TempoMeasures& measures) {
    std::unique_lock lock(FMutex);
    // Counted before the wait, so WaitForSends can return while this call is still held and its
    // measures are not yet in FReceived.
    ++FEntered;
    FChanged.notify_all();
    FChanged.wait(lock, [this] { return !FHeld; });
    FReceived.push_back(measures);
}

void FakeTempoOutput::SampleStarted() {
    const std::scoped_lock lock(FMutex);
    // After two recorded sends this stores 2; one still held is not counted.
    FStarts.push_back(FReceived.size());
    FChanged.notify_all();
}

void FakeTempoOutput::Stop() {
    const std::scoped_lock lock(FMutex);
    FListener = nullptr;
}

std::size_t FakeTempoOutput::StatusText(char* text, std::size_t size) const {
    const std::scoped_lock lock(FMutex);
    // One byte is kept for the terminator: a size of 5 takes at most 4 characters.
    const std::size_t length = std::min(FStatus.size(), size - 1);
    std::memcpy(text, FStatus.data(), length);
    text[length] = '\0';
    return length;
}

void FakeTempoOutput::Hold() {
    const std::scoped_lock lock(FMutex);
    FHeld = true;
}

void FakeTempoOutput::Release() {
    {
        const std::scoped_lock lock(FMutex);
        FHeld = false;
    }
    FChanged.notify_all();
}

void FakeTempoOutput::WaitForSends(std::size_t count) {
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [&] { return FEntered >= count; });
}

void FakeTempoOutput::ChangeStatus(std::string status) {
    const std::scoped_lock lock(FMutex);
    FStatus = std::move(status);
    if (FListener != nullptr) {
        // Runs under the lock, so Stop cannot return midway; the listener must not call back into
        // this output from here.
        FListener->StatusChanged();
    }
}

std::vector<TempoMeasures> FakeTempoOutput::Received() const {
    const std::scoped_lock lock(FMutex);
    return FReceived;
}

std::vector<std::size_t> FakeTempoOutput::Starts() const {
    const std::scoped_lock lock(FMutex);
    return FStarts;
}

bool FakeTempoOutput::Started() const {
    const std::scoped_lock lock(FMutex);
    return FListener != nullptr;
}

} // namespace pulmetra
