// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/AlsaClockSequencer.h"
#include "midi/AlsaMessages.h"
#include "platform/LocalTimeMs.h"

#include <alsa/asoundlib.h>
#include <string>

namespace pulmetra {

namespace {

// Sends MIDI clock through the ALSA sequencer, with a queue of its own to time the bytes. Open
// sets up the client, queue and port and starts the queue; Inputs and Connect then find and
// subscribe receivers. ReadQueueClock lets a caller relate the queue's time to the local clock,
// which it needs to pick times for Schedule. Scheduled events are buffered, so a Flush must follow
// to send them on.
constexpr char kClientName[] = "Pulmetra";

// Maps the MIDI Start and Stop bytes to their sequencer events; any other status is taken for a
// clock.
snd_seq_event_type_t EventType(std::uint8_t status) {
    switch (status) {
    case 0xFA:
        return SND_SEQ_EVENT_START;
    case 0xFC:
        return SND_SEQ_EVENT_STOP;
    default:
        return SND_SEQ_EVENT_CLOCK;
    }
}

// Owns the sequencer handle, hence no copying: two copies would close it twice. Open must have
// succeeded before the other methods are used.
class SystemClockSequencer final : public AlsaClockSequencer {
public:
    SystemClockSequencer() = default;
    SystemClockSequencer(const SystemClockSequencer&) = delete;
    SystemClockSequencer& operator=(const SystemClockSequencer&) = delete;
    ~SystemClockSequencer() override {
        if (FSequencer != nullptr) {
            snd_seq_close(FSequencer);
        }
    }

    // May fail halfway with the handle already open; the destructor then closes it. The ids are
    // checked together at the end, as ALSA gives negative numbers for errors.
    bool Open(std::string_view portName) {
        if (snd_seq_open(&FSequencer, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
            FSequencer = nullptr;
            return false;
        }
        snd_seq_set_client_name(FSequencer, kClientName);
        FClient = snd_seq_client_id(FSequencer);
        FQueue = snd_seq_alloc_named_queue(FSequencer, kClientName);
        const std::string name(portName);
        // Readable and open to subscription, so that other clients can also connect themselves to
        // this port.
        FPort = snd_seq_create_simple_port(
            FSequencer, name.c_str(), SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        return FClient >= 0 && FQueue >= 0 && FPort >= 0 &&
               snd_seq_start_queue(FSequencer, FQueue, nullptr) >= 0 &&
               snd_seq_drain_output(FSequencer) >= 0;
    }

    // Walks the clients and, within each, its ports. The queries give the next one after the
    // number set, so -1 starts before the first.
    std::vector<AlsaPort> Inputs() override {
        constexpr unsigned int kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
        std::vector<AlsaPort> inputs;
        snd_seq_client_info_t* client = nullptr;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_t* port = nullptr;
        snd_seq_port_info_alloca(&port);
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(FSequencer, client) >= 0) {
            const int number = snd_seq_client_info_get_client(client);
            // Leaves out our own port and the system client's timer and announce ports.
            if (number == FClient || number == SND_SEQ_CLIENT_SYSTEM) {
                continue;
            }
            snd_seq_port_info_set_client(port, number);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(FSequencer, port) >= 0) {
                const unsigned int capability = snd_seq_port_info_get_capability(port);
                const unsigned int type = snd_seq_port_info_get_type(port);
                // Both write bits are needed, as the port must accept events and also
                // subscriptions from others. Ports marked as not for export, or of none of these
                // three types, are passed over.
                if ((capability & kWritable) != kWritable ||
                    (capability & SND_SEQ_PORT_CAP_NO_EXPORT) != 0 ||
                    (type & (SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH |
                             SND_SEQ_PORT_TYPE_APPLICATION)) == 0) {
                    continue;
                }
                const int portNumber = snd_seq_port_info_get_port(port);
                // The numbers at the end tell apart ports of the same name, as in \"Synth:In
                // 20:0\".
                inputs.push_back({{number, portNumber},
                                  std::string(snd_seq_client_info_get_name(client)) + ":" +
                                      snd_seq_port_info_get_name(port) + " " +
                                      std::to_string(number) + ":" + std::to_string(portNumber),
                                  (type & SND_SEQ_PORT_TYPE_HARDWARE) != 0});
            }
        }
        return inputs;
    }

    bool Connect(AlsaPortAddress input) override {
        return snd_seq_connect_to(FSequencer, FPort, input.client, input.port) >= 0;
    }

    ClockReading ReadQueueClock() override {
        snd_seq_queue_status_t* status = nullptr;
        snd_seq_queue_status_alloca(&status);
        ClockReading reading;
        // The local clock is read on both sides of the query, so the caller can tell how long it
        // took and where the queue's time lies.
        reading.localBeforeUs = LocalTimeUs();
        if (snd_seq_get_queue_status(FSequencer, FQueue, status) >= 0) {
            const snd_seq_real_time_t* time = snd_seq_queue_status_get_real_time(status);
            // Whole microseconds: 2 s and 500,000,900 ns give 2,500,000, the rest being dropped.
            reading.otherUs = static_cast<std::uint64_t>(time->tv_sec) * 1'000'000 +
                              static_cast<std::uint64_t>(time->tv_nsec / 1'000);
        }
        reading.localAfterUs = LocalTimeUs();
        return reading;
    }

    // queueUs counts from the queue's start and must not be negative, since its parts are cast to
    // unsigned.
    void Schedule(std::int64_t queueUs, std::uint8_t status) override {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        event.type = EventType(status);
        snd_seq_ev_set_source(&event, FPort);
        // Addressed to whoever subscribes to the port, so a receiver connected later needs no
        // change here.
        snd_seq_ev_set_subs(&event);
        // Splits into seconds and nanoseconds: 2,500,001 gives 2 s and 500,001,000 ns.
        const snd_seq_real_time_t at{static_cast<unsigned int>(queueUs / 1'000'000),
                                     static_cast<unsigned int>(queueUs % 1'000'000 * 1'000)};
        // The 0 makes the time absolute on the queue, not relative to its present time.
        snd_seq_ev_schedule_real(&event, FQueue, 0, &at);
        // Goes into the library's output buffer, which is sent when it fills up or at Flush.
        snd_seq_event_output(FSequencer, &event);
    }

    void Flush() override { snd_seq_drain_output(FSequencer); }

private:
    snd_seq_t* FSequencer = nullptr;
    int FClient = -1;
    int FPort = -1;
    int FQueue = -1;
};

} // namespace

std::unique_ptr<AlsaClockSequencer> OpenAlsaClockSequencer(std::string_view portName) {
    QuietAlsaMessages();
    auto sequencer = std::make_unique<SystemClockSequencer>();
    // On null the --midi-clock module goes on to JACK; whatever was opened is closed as the object
    // goes.
    if (!sequencer->Open(portName)) {
        return nullptr;
    }
    return sequencer;
}

} // namespace pulmetra
