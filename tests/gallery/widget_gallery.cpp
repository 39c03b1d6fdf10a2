// Paints the demo devices with the real widget painter into PNG files, one
// per layout, theme, DPI and look (plain, brand colours, brand colours with
// background and hover), so the widget can be looked at without Windows:
// each picture shows the widget over a plain taskbar colour, at its own size
// and enlarged three times.
//
//   widget_gallery.exe [folder]      (default: widget-gallery)
#include "app/poll_thread.h"
#include "ui/widget_items.h"
#include "ui/widget_masks.h"
#include "ui/widget_paint.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// PNG with stored (uncompressed) deflate blocks: nothing to link, any viewer reads it.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    putBigEndian(out, crc32(body.data(), body.size()));
}

// rgb: 3 bytes per pixel, rows from the top.
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), rgb.begin() + static_cast<size_t>(y) * width * 3,
                   rgb.begin() + static_cast<size_t>(y + 1) * width * 3);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
        if (last) break;
    }
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(z, b << 16 | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", z);
    putChunk(png, "IEND", {});
    return png;
}

// The premultiplied canvas over a taskbar colour, with a one-pixel frame
// around the widget's rectangle, enlarged by zoom.
std::vector<uint8_t> compose(const ArgbCanvas& canvas, Rgb taskbar, int margin, int zoom, int& outW, int& outH) {
    const int w = canvas.width + 2 * margin, h = canvas.height + 2 * margin;
    outW = w * zoom;
    outH = h * zoom;
    std::vector<uint8_t> rgb(static_cast<size_t>(outW) * outH * 3);
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            const int cx = x / zoom - margin, cy = y / zoom - margin;
            uint32_t r = taskbar.r, g = taskbar.g, b = taskbar.b;
            if (cx >= 0 && cy >= 0 && cx < canvas.width && cy < canvas.height) {
                const uint32_t p = canvas.at(cx, cy), k = 255 - (p >> 24);
                r = (p >> 16 & 0xFF) + r * k / 255;
                g = (p >> 8 & 0xFF) + g * k / 255;
                b = (p & 0xFF) + b * k / 255;
            } else if (cx >= -1 && cy >= -1 && cx <= canvas.width && cy <= canvas.height) {
                r = 255, g = 0, b = 255;  // frame
            }
            uint8_t* out = &rgb[(static_cast<size_t>(y) * outW + x) * 3];
            out[0] = static_cast<uint8_t>(r);
            out[1] = static_cast<uint8_t>(g);
            out[2] = static_cast<uint8_t>(b);
        }
    return rgb;
}

bool writeFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring folder = argc > 1 ? argv[1] : L"widget-gallery";
    CreateDirectoryW(folder.c_str(), nullptr);

    ReadingVector readings;
    makeDemoReadings(readings);
    // Some variety the demo list lacks: a device known only by its last
    // level, a low one, a status word, two devices told apart by labels, and
    // a labelled one charging behind a narrow text, whose bolt sits near the label.
    readings[1].percent = -1;
    readings.push_back(makeDemoReading(L"demo:low", L"Logitech G305", DeviceKind::Mouse, 9, 0x046D, false));
    readings.push_back(makeDemoReading(L"demo:charging", L"Pulsar X2", DeviceKind::Mouse, 5, 0, true));
    readings.push_back(makeDemoReading(L"demo:kb", L"Keychron K3", DeviceKind::Keyboard, 40, 0, false));
    readings.back().status = L"Medium";
    std::vector<WidgetSource> sources;
    for (const DeviceReading& r : readings)
        sources.push_back({&r, r.percent >= 0 ? r.percent : 64});

    struct Layout {
        const wchar_t* name;
        bool stacked, vertical;
    } layouts[] = {{L"row", false, false}, {L"stacked", true, false}, {L"column", false, true}};
    int written = 0, failed = 0;
    for (int dpi : {96, 144})
        for (bool light : {false, true})
            for (int variant = 0; variant < 3; ++variant) {
                // Plain; brand colours; brand colours with the background and the hover highlight.
                const bool brands = variant > 0, background = variant == 2;
                const WidgetContent content = buildWidgetContent(sources, brands);
                const WidgetFonts fonts(dpi);
                for (const Layout& layout : layouts) {
                    // A 48-pixel taskbar (at 96 DPI), or a vertical one 62 wide.
                    const int clientW = layout.vertical ? scaleAtDpi(62, dpi) : scaleAtDpi(1920, dpi);
                    const int clientH = layout.vertical ? scaleAtDpi(1080, dpi) : scaleAtDpi(48, dpi);
                    const WidgetLook look{light, background, layout.stacked, layout.vertical};
                    const ArgbCanvas canvas =
                        paintWidgetPixels(content.items, look, background, dpi, clientW, clientH, fonts.source(light));
                    const Rgb taskbar = light ? Rgb{238, 238, 238} : Rgb{28, 28, 28};
                    for (int zoom : {1, 3}) {
                        int w = 0, h = 0;
                        const std::vector<uint8_t> rgb = compose(canvas, taskbar, 4, zoom, w, h);
                        const std::wstring name = folder + L"\\" + layout.name + (light ? L"-light" : L"-dark") +
                                                  (brands ? L"-brands" : L"") + (background ? L"-background" : L"") +
                                                  L"-" + std::to_wstring(dpi) + L"dpi" + (zoom > 1 ? L"-x3" : L"") +
                                                  L".png";
                        if (writeFile(name, encodePng(w, h, rgb)))
                            ++written;
                        else
                            ++failed;
                    }
                }
            }
    std::printf("%d pictures written to %ls, %d failed\n", written, folder.c_str(), failed);
    return failed ? 1 : 0;
}
