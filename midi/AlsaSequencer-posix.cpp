// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/AlsaMessages.h"
#include "midi/AlsaSequencer.h"
#include "platform/LocalTimeMs.h"

#include <alsa/asoundlib.h>
#include <array>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pulmetra {

namespace {

// Implements the MIDI input's sequencer on the ALSA library, with one client, one port to write to
// and a queue whose real time stamps what arrives. Open has to succeed before the rest is used,
// since it fills in the client, port, queue and wake descriptor that the other methods rely on.
// Next turns ALSA's events into AlsaEvent values and waits on the sequencer and an eventfd
// together, so that Wake can end the wait from another thread. ReadQueueClock reads the same queue
// that stamps the events, which lets the caller map those stamps to local time.
constexpr char kClientName[] = "Pulmetra";

// Channel voice messages carry taps; only they are passed on as bytes.
std::vector<std::uint8_t> MessageOf(const snd_seq_event_t& event) {
    // Puts the channel in the low four bits of the status: 0x90 on channel 9 becomes 0x99.
    const auto channel = [&](std::uint8_t status) {
        return static_cast<std::uint8_t>(status | (event.data.note.channel & 0x0f));
    };
    switch (event.type) {
    case SND_SEQ_EVENT_NOTEON:
        // Data bytes are cut to seven bits, so that none can be taken for a status byte.
        return {channel(0x90), static_cast<std::uint8_t>(event.data.note.note & 0x7f),
                static_cast<std::uint8_t>(event.data.note.velocity & 0x7f)};
    case SND_SEQ_EVENT_NOTEOFF:
        return {channel(0x80), static_cast<std::uint8_t>(event.data.note.note & 0x7f),
                static_cast<std::uint8_t>(event.data.note.velocity & 0x7f)};
    case SND_SEQ_EVENT_CONTROLLER: {
        // Controller events keep their channel in another member of the event's union than notes
        // do, so the helper above does not serve here. Controller 64 at value 127 on channel 0
        // becomes b0 40 7f.
        const auto status = static_cast<std::uint8_t>(0xb0 | (event.data.control.channel & 0x0f));
        return {status, static_cast<std::uint8_t>(event.data.control.param & 0x7f),
                static_cast<std::uint8_t>(event.data.control.value & 0x7f)};
    }
    default:
        return {};
    }
}

std::int64_t Microseconds(const snd_seq_real_time_t& time) {
    // The seconds are widened to 64 bits before multiplying, since 5000 s is already 5'000'000'000
    // us, too much for 32 bits. Nanoseconds are cut, not rounded: 2 s and 1'999 ns give 2'000'001.
    return std::int64_t{time.tv_sec} * 1'000'000 + time.tv_nsec / 1'000;
}

class SystemSequencer final : public AlsaSequencer {
public:
    // Also cleans up after an Open that failed halfway: whatever was not opened still has its
    // initial -1 or null and is passed over. Closing the client takes its port and queue with it.
    ~SystemSequencer() override {
        if (FWake >= 0) {
            close(FWake);
        }
        if (FSequencer != nullptr) {
            snd_seq_close(FSequencer);
        }
    }

    SystemSequencer() = default;
    SystemSequencer(const SystemSequencer&) = delete;
    SystemSequencer& operator=(const SystemSequencer&) = delete;

    // Returns false at the first step that fails and leaves what is already open to the
    // destructor. The client is opened non-blocking because Next counts on -EAGAIN when no event
    // is there.
    bool Open(std::string_view portName) {
        if (snd_seq_open(&FSequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
            FSequencer = nullptr;
            return false;
        }
        snd_seq_set_client_name(FSequencer, kClientName);
        FClient = snd_seq_client_id(FSequencer);
        FQueue = snd_seq_alloc_named_queue(FSequencer, kClientName);
        if (FClient < 0 || FQueue < 0) {
            return false;
        }

        // Every event that reaches the port, by whatever route, is stamped
        // with the queue's real time as it arrives.
        snd_seq_port_info_t* info = nullptr;
        snd_seq_port_info_alloca(&info);
        const std::string name(portName);
        snd_seq_port_info_set_name(info, name.c_str());
        // The first capability lets others send straight to the port, the second lets it be
        // subscribed to their outputs.
        snd_seq_port_info_set_capability(info,
                                         SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
        snd_seq_port_info_set_type(info,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        snd_seq_port_info_set_timestamping(info, 1);
        snd_seq_port_info_set_timestamp_real(info, 1);
        snd_seq_port_info_set_timestamp_queue(info, FQueue);
        if (snd_seq_create_port(FSequencer, info) < 0) {
            return false;
        }
        // The sequencer chooses the port's number and writes it back into the info.
        FPort = snd_seq_port_info_get_port(info);
        // Starting the queue only puts an event in the output buffer; the drain sends it. Without
        // that the queue's time would stand still and every stamp with it.
        if (snd_seq_start_queue(FSequencer, FQueue, nullptr) < 0 ||
            snd_seq_drain_output(FSequencer) < 0) {
            return false;
        }
        // Ports that come and go are announced, rather than looked for.
        if (snd_seq_connect_from(FSequencer, FPort, SND_SEQ_CLIENT_SYSTEM,
                                 SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0) {
            return false;
        }
        // Non-blocking, so that reading it with no wake pending returns at once.
        FWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        return FWake >= 0;
    }

    std::vector<AlsaPort> Outputs() override {
        std::vector<AlsaPort> outputs;
        snd_seq_client_info_t* client = nullptr;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_t* port = nullptr;
        snd_seq_port_info_alloca(&port);
        // -1 stands before the first client, and each query moves on to the next one. The port
        // number is set back to -1 in the same way for every client.
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(FSequencer, client) >= 0) {
            const int number = snd_seq_client_info_get_client(client);
            // Our own client is left out so that we never subscribe to ourselves, and the system
            // client because it offers announcements, not MIDI.
            if (number == FClient || number == SND_SEQ_CLIENT_SYSTEM) {
                continue;
            }
            snd_seq_port_info_set_client(port, number);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(FSequencer, port) >= 0) {
                if (auto output = OutputOf(client, port)) {
                    outputs.push_back(std::move(*output));
                }
            }
        }
        return outputs;
    }

    std::optional<AlsaPort> Output(AlsaPortAddress address) override {
        if (address.client == FClient || address.client == SND_SEQ_CLIENT_SYSTEM) {
            return std::nullopt;
        }
        snd_seq_client_info_t* client = nullptr;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_t* port = nullptr;
        snd_seq_port_info_alloca(&port);
        // Either query fails where the port has gone again since it was announced, and the caller
        // then gets none.
        if (snd_seq_get_any_client_info(FSequencer, address.client, client) < 0 ||
            snd_seq_get_any_port_info(FSequencer, address.client, address.port, port) < 0) {
            return std::nullopt;
        }
        return OutputOf(client, port);
    }

    bool Connect(AlsaPortAddress output) override {
        snd_seq_port_subscribe_t* subscription = nullptr;
        snd_seq_port_subscribe_alloca(&subscription);
        const snd_seq_addr_t sender{static_cast<unsigned char>(output.client),
                                    static_cast<unsigned char>(output.port)};
        const snd_seq_addr_t dest{static_cast<unsigned char>(FClient),
                                  static_cast<unsigned char>(FPort)};
        snd_seq_port_subscribe_set_sender(subscription, &sender);
        snd_seq_port_subscribe_set_dest(subscription, &dest);
        // Asks for the queue's time on each event that comes by this subscription, in real time
        // and not in ticks, which is the only form of stamp Next accepts.
        snd_seq_port_subscribe_set_queue(subscription, FQueue);
        snd_seq_port_subscribe_set_time_update(subscription, 1);
        snd_seq_port_subscribe_set_time_real(subscription, 1);
        const int result = snd_seq_subscribe_port(FSequencer, subscription);
        // Busy: connected already, by hand.
        return result >= 0 || result == -EBUSY;
    }

    std::optional<AlsaEvent> Next(std::chrono::milliseconds wait) override {
        snd_seq_event_t* event = nullptr;
        // Tried before any waiting, because the library may still hold events it has already read,
        // which poll would not report.
        int result = snd_seq_event_input(FSequencer, &event);
        if (result == -EAGAIN) {
            if (!WaitForInput(wait)) {
                return std::nullopt;
            }
            result = snd_seq_event_input(FSequencer, &event);
        }
        // -ENOSPC: our input overran and lost events; the next ones come. Any
        // other failure waits out its time, rather than spinning on it.
        if (result < 0 && result != -EAGAIN && result != -ENOSPC) {
            // Only the wake descriptor is polled here, since a failed sequencer's own descriptors
            // could be ready at once and end the wait. Reading it sets its count back to zero.
            pollfd wake{FWake, POLLIN, 0};
            if (poll(&wake, 1, static_cast<int>(wait.count())) > 0) {
                std::uint64_t wakes = 0;
                [[maybe_unused]] const ssize_t read = ::read(FWake, &wakes, sizeof wakes);
            }
        }
        if (result < 0 || event == nullptr) {
            return std::nullopt;
        }
        AlsaEvent out;
        switch (event->type) {
        case SND_SEQ_EVENT_PORT_START:
            out.kind = AlsaEvent::Kind::PortStarted;
            // The port that came or went is in the event's data; its source is the system's
            // announcing port.
            out.source = {event->data.addr.client, event->data.addr.port};
            return out;
        case SND_SEQ_EVENT_PORT_EXIT:
            out.kind = AlsaEvent::Kind::PortEnded;
            out.source = {event->data.addr.client, event->data.addr.port};
            return out;
        case SND_SEQ_EVENT_CLIENT_EXIT:
            out.kind = AlsaEvent::Kind::ClientEnded;
            // Only the client is named when it leaves, so the port is a filler and the receiver
            // compares clients alone.
            out.source = {event->data.addr.client, 0};
            return out;
        default:
            break;
        }
        out.source = {event->source.client, event->source.port};
        // Any other event leaves as kind Midi, with an empty message where it is no note or
        // controller, and the input drops those.
        out.message = MessageOf(*event);
        // A stamp in ticks, or from another queue, would give a false time once mapped through our
        // queue's clock, so it is left out.
        if ((event->flags & SND_SEQ_TIME_STAMP_MASK) == SND_SEQ_TIME_STAMP_REAL &&
            event->queue == FQueue) {
            out.queueUs = Microseconds(event->time.time);
        }
        return out;
    }

    void Wake() override {
        // The eventfd keeps its count until it is read, so a wake sent just before Next begins to
        // poll still ends that wait. Several wakes before a read count as one.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(FWake, &one, sizeof one);
    }

    ClockReading ReadQueueClock() override {
        snd_seq_queue_status_t* status = nullptr;
        snd_seq_queue_status_alloca(&status);
        ClockReading reading;
        // The local clock is read on both sides of the query, so the queue's time lies somewhere
        // between the two. If the query fails, otherUs keeps its default.
        reading.localBeforeUs = LocalTimeUs();
        if (snd_seq_get_queue_status(FSequencer, FQueue, status) >= 0) {
            reading.otherUs = static_cast<std::uint64_t>(
                Microseconds(*snd_seq_queue_status_get_real_time(status)));
        }
        reading.localAfterUs = LocalTimeUs();
        return reading;
    }

private:
    // A port others can be subscribed from, that carries MIDI.
    static std::optional<AlsaPort> OutputOf(snd_seq_client_info_t* client,
                                            snd_seq_port_info_t* port) {
        constexpr unsigned int kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
        constexpr unsigned int kMidi = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH |
                                       SND_SEQ_PORT_TYPE_APPLICATION;
        const unsigned int capability = snd_seq_port_info_get_capability(port);
        // Both readable bits are required, hence the comparison with the whole mask, while a
        // single one of the MIDI types is enough.
        if ((capability & kReadable) != kReadable ||
            (capability & SND_SEQ_PORT_CAP_NO_EXPORT) != 0 ||
            (snd_seq_port_info_get_type(port) & kMidi) == 0) {
            return std::nullopt;
        }
        const int clientNumber = snd_seq_port_info_get_client(port);
        const int portNumber = snd_seq_port_info_get_port(port);
        // Client 20 "Keys" with port 0 "MIDI 1" becomes "Keys:MIDI 1 20:0". The numbers tell apart
        // two devices of the same name.
        return AlsaPort{{clientNumber, portNumber},
                        std::string(snd_seq_client_info_get_name(client)) + ":" +
                            snd_seq_port_info_get_name(port) + " " + std::to_string(clientNumber) +
                            ":" + std::to_string(portNumber)};
    }

    // Waits for the sequencer's input or a wake; true for input.
    bool WaitForInput(std::chrono::milliseconds wait) {
        const int count = snd_seq_poll_descriptors_count(FSequencer, POLLIN);
        // One place more than the sequencer needs; the last is for the wake descriptor.
        std::vector<pollfd> descriptors(static_cast<std::size_t>(count) + 1);
        snd_seq_poll_descriptors(FSequencer, descriptors.data(), static_cast<unsigned int>(count),
                                 POLLIN);
        descriptors.back() = {FWake, POLLIN, 0};
        if (poll(descriptors.data(), descriptors.size(), static_cast<int>(wait.count())) <= 0) {
            return false;
        }
        // A wake goes before input that is ready at the same time; that input stays for the next
        // call. The count is read away, or every later poll would return at once.
        if (descriptors.back().revents != 0) {
            std::uint64_t wakes = 0;
            [[maybe_unused]] const ssize_t read = ::read(FWake, &wakes, sizeof wakes);
            return false;
        }
        return true;
    }

    snd_seq_t* FSequencer = nullptr;
    int FClient = -1;
    int FPort = -1;
    int FQueue = -1;
    int FWake = -1;
};

} // namespace

std::unique_ptr<AlsaSequencer> OpenAlsaSequencer(std::string_view portName) {
    // Comes first, so that a failure to open the sequencer prints nothing either.
    QuietAlsaMessages();
    auto sequencer = std::make_unique<SystemSequencer>();
    if (!sequencer->Open(portName)) {
        return nullptr;
    }
    return sequencer;
}

} // namespace pulmetra
