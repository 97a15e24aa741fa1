#pragma once

#include <string>
#include <vector>

#include "InputEvent.h"
#include "QPoint.h"

namespace phonetk {

// Turns the bytes a terminal sends in raw mode into key and mouse events.
//
// Keys: arrows (CSI and SS3 forms, with or without modifiers), Home, End,
// Insert, Delete, Page Up/Down, Enter (CR or LF) as Return, Backspace (DEL
// or ^H), Tab, Escape, printable UTF-8 text, F1/F2 (SS3 P/Q, CSI 11~/12~,
// the Linux console's CSI [A/[B) as the soft keys, and Ctrl-O / Ctrl-X for
// terminals that keep F1 to themselves. Ctrl-L is no key: it asks for the
// whole screen to be drawn again (takeRedrawRequest()). SGR mouse reports (CSI < b;x;y M/m)
// become clicks in phone pixels at the centre of the cell; the wheel moves up
// and down. Each key gives a press and a release.
//
// A sequence may arrive split over several reads: the incomplete part waits
// for the next feed(). An ESC with nothing after it stays pending too; when no
// more bytes come within a short time the caller calls flush(), which makes
// it the Escape key.
class TerminalInputDecoder {
public:
    // Where the phone screen's top-left cell is in the terminal (0-based),
    // and its size in cells, for mouse reports.
    void setPhoneArea(const QPoint& origin, int columns, int rows) {
        origin_ = origin;
        columns_ = columns;
        rows_ = rows;
    }

    void feed(const char* data, size_t size, std::vector<InputEvent>& out);
    // True when bytes wait for the rest of a sequence.
    bool pending() const { return !buffer_.empty(); }
    // No more bytes are coming soon: what waits is taken as it is.
    void flush(std::vector<InputEvent>& out);
    // True once after Ctrl-L arrived.
    bool takeRedrawRequest() {
        const bool asked = redrawRequested_;
        redrawRequested_ = false;
        return asked;
    }

private:
    // Decodes from the start of the buffer; returns the bytes used, 0 when
    // the buffer holds only the start of a sequence.
    size_t decodeOne(std::vector<InputEvent>& out);
    size_t decodeCsi(std::vector<InputEvent>& out);
    void key(std::vector<InputEvent>& out, int code, const std::string& text = std::string());
    void mouse(std::vector<InputEvent>& out, int button, int x, int y, bool press);

    std::string buffer_;
    bool redrawRequested_ = false;
    QPoint origin_;
    int columns_ = 30;
    int rows_ = 20;
};

}  // namespace phonetk
