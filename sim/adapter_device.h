// The simulated sensor adapter: a 960-byte memory image with a factory configuration, live values
// that move with the device clock, every command the PC sends it, a flash copy that survives a
// power cycle, and the firmware-update (DFU) mode in which its serial port disappears.
#pragma once

#include "sim/device.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace bp::sim {

class SimAdapter final : public Device {
public:
    static constexpr std::size_t kImageSize = 960;
    static constexpr int kSensors = 6;
    static constexpr int kGridPoints = 6;
    using Image = std::array<std::uint8_t, kImageSize>;

    explicit SimAdapter(Clock& clock, std::uint32_t seed = 1);

    // The factory state: six sensors (pressure, way, temperature; grids on three), buttons, LEDs,
    // IDs, ROM codes, dates and counters. Live fields are zero until the first update.
    static Image FactoryImage();

    // ---- the memory image ----
    // The image as the next "ula" would send it (live values brought up to the clock first).
    const Image& image();
    // Replaces the whole image (flash untouched), e.g. to start a test from a given state.
    void setImage(const Image& image) { image_ = image; }
    std::uint16_t word(std::size_t offset);
    std::uint32_t dword(std::size_t offset);
    // Writes one word as a "mup" would, with its effects (cycle pulse, outputs).
    void writeWord(std::size_t offset, std::uint16_t value);

    // ---- flash and power ----
    const Image& flash() const { return flash_; }
    // Puts a stored flash in place (a saved state) and restarts from it.
    void loadFlash(const Image& flash);
    // Called with the flash whenever it changed ("sdf", "ssf", counted cycles), e.g. to keep it in
    // a file across runs.
    void setFlashListener(std::function<void(const Image&)> listener) {
        flashListener_ = std::move(listener);
    }
    // Restart: the image comes back from flash; outputs, control word and force word reset;
    // the serial port drops for a moment (open lines are dead).
    void powerCycle();

    // ---- identity ----
    // "ver" answers "V" + firmware text while the ID chip is recognised, "#" + text otherwise.
    void setIdChipRecognised(bool ok) { idChipOk_ = ok; }
    bool idChipRecognised() const { return idChipOk_; }
    void setFirmwareText(std::string text) { firmware_ = std::move(text); }
    const std::string& firmwareText() const { return firmware_; }

    // ---- firmware-update mode ----
    // In DFU mode the serial port is gone; leaving it restarts the adapter (powerCycle).
    void enterDfuMode();
    void leaveDfuMode();
    bool dfuMode() const { return dfu_; }
    // Called with the new state whenever DFU mode is entered or left.
    void setDfuListener(std::function<void(bool)> listener) { dfuListener_ = std::move(listener); }

    // ---- live behaviour ----
    // Values move with time (on by default); off, each signal rests at its sensor's mid-range.
    void setMotion(bool on) { motion_ = on; }
    // Pins sensor k's (0..5) raw signal (0.1 mV, or 0.01 ohm for temperature); empty releases it.
    void pinSignal(int sensor, std::optional<std::int32_t> raw);
    // Button 1..4 held down for ms from now (0 releases it).
    void pressButton(int button, int ms);
    // Station activity: every periodMs button 1 is pressed for 400 ms and one cycle is counted
    // (0 switches it off).
    void setActivity(int periodMs);
    // Whether LED 1..4 is lit now (its output-word code with the 2 Hz / 1 Hz flash phases).
    bool ledLit(int led);
    // True while the force word is 0 (the PC drives outputs and calibrated values).
    bool forced() const;

    std::uint64_t imageReads() const { return imageReads_; }
    std::uint64_t flashWrites() const { return flashWrites_; }

protected:
    void execute(const std::string& command) override;
    bool portGone() const override { return dfu_; }

private:
    void updateLive();
    void countCycle();
    void flashChanged();
    std::int32_t signalOf(int sensor, std::int64_t nowMs) const;
    bool commandSc(const std::vector<std::string>& args);
    bool commandSadj(const std::vector<std::string>& args);

    Image image_{};
    Image flash_{};
    std::string firmware_ = "3.07.12 2024-05-14";
    bool idChipOk_ = true;
    bool dfu_ = false;
    bool motion_ = true;
    std::array<std::optional<std::int32_t>, kSensors> pinned_{};
    std::array<std::int64_t, 4> buttonUntil_{};
    int activityPeriodMs_ = 0;
    std::int64_t activityStartMs_ = 0;
    std::int64_t activityCounted_ = 0;
    std::uint64_t imageReads_ = 0;
    std::uint64_t flashWrites_ = 0;
    std::function<void(bool)> dfuListener_;
    std::function<void(const Image&)> flashListener_;
};

}  // namespace bp::sim
