// The committed icon files: the icon file's directory, the PNG rules every image follows, the
// 16 x 16 image against the program's default window icon, and the drawn sizes' picture.

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The 16 x 16 icon as 1024 bytes, row by row with four bytes per pixel in the order the decoded
// PNG uses (R, G, B, A), which is how the SmallImage test compares them.
constexpr std::array<std::uint8_t, 1024> default_window_icon{
#include "default_window_icon.inc"
};

// A missing file records a failure naming it and yields an empty vector; later reads through at()
// then throw std::out_of_range, which gtest reports, instead of reading past the end.
Bytes read_file(const std::string& name) {
    std::ifstream in(std::string(KABUK_ICONS_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Little-endian readers for the ICO directory, built from bounds-checked at() so a short file
// throws; bytes 04 00 give le16 = 4.
std::uint32_t le16(const Bytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }
std::uint32_t le32(const Bytes& b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
// Big-endian, as PNG stores chunk lengths, CRCs and the IHDR sizes; the first byte is widened to
// 32 bits before the shift by 24 so the result is computed unsigned.
std::uint32_t be32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b.at(at)} << 24 | b.at(at + 1) << 16 | b.at(at + 2) << 8 | b.at(at + 3);
}

// One ICO directory entry's raw fields plus its own copy of the image bytes it points at.
struct IcoEntry {
    unsigned width_byte, height_byte, colours, reserved, planes, bits;
    Bytes image;
};

// The directory is a 6-byte header with the entry count at offset 4, then 16-byte entries: entry i
// starts at 6 + 16 * i (entry 2 at 38), with the image size at +8 and its offset at +12. An entry
// running past the file records a failure and stops the loop, so only the entries before it are
// returned; the sum is done in 64 bits so a large offset cannot wrap.
std::vector<IcoEntry> read_ico(const Bytes& file) {
    std::vector<IcoEntry> entries;
    const unsigned count = le16(file, 4);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        const std::uint32_t size = le32(file, at + 8), offset = le32(file, at + 12);
        EXPECT_LE(std::uint64_t{offset} + size, file.size()) << "entry " << i;
        if (std::uint64_t{offset} + size > file.size()) break;
        entries.push_back({file[at], file[at + 1], file[at + 2], file[at + 3], le16(file, at + 4),
                           le16(file, at + 6),
                           Bytes(file.begin() + offset, file.begin() + offset + size)});
    }
    return entries;
}

// Filled in as far as reading got, even on failure, so a test can check each header field;
// chunk_order lists every chunk type in file order, unknown ones included.
struct Png {
    std::vector<std::string> chunk_order;
    std::uint32_t width = 0, height = 0;
    unsigned depth = 0, colour_type = 0, compression = 0, filter = 0, interlace = 0;
    Bytes rgba;  // decoded pixels, empty when the image could not be decoded
    std::string error;
};

// Picks whichever of left (a), above (b) and upper-left (c) is closest to a + b - c, ties going to
// a, then b: a = 10, b = 20, c = 15 gives p = 15 and distances 5, 5, 0, so c.
std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Walks the chunks checking each CRC, keeps the IHDR fields and joins all IDAT data, then decodes
// only 8-bit RGBA, non-interlaced images of 1 to 4096 pixels a side; any other image comes back
// with its header fields, empty rgba and possibly an empty error.
Png read_png(const Bytes& file) {
    Png png;
    static constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (file.size() < 8 || !std::equal(signature.begin(), signature.end(), file.begin())) {
        png.error = "no PNG signature";
        return png;
    }
    Bytes idat;
    for (std::size_t at = 8; at < file.size();) {
        // Besides its data a chunk takes 12 bytes (length, type, CRC); a tail too short for that,
        // or data running past the end, ends reading with an error.
        if (at + 12 > file.size()) { png.error = "truncated chunk"; return png; }
        const std::uint32_t length = be32(file, at);
        if (at + 12 + std::uint64_t{length} > file.size()) { png.error = "truncated chunk"; return png; }
        const std::string kind(file.begin() + at + 4, file.begin() + at + 8);
        const std::uint8_t* data = file.data() + at + 8;
        // The CRC covers the type and data but not the length; a mismatch is recorded yet reading
        // goes on, so chunk_order stays complete, and the error stops the decode below.
        const auto crc = crc32(crc32(0, file.data() + at + 4, 4), data, length);
        if (crc != be32(file, at + 8 + length)) png.error = "bad CRC in " + kind;
        png.chunk_order.push_back(kind);
        // An IHDR of another length is listed but leaves the header fields at zero, which the
        // check below treats as undecodable.
        if (kind == "IHDR" && length == 13) {
            png.width = be32(file, at + 8);
            png.height = be32(file, at + 12);
            png.depth = data[8], png.colour_type = data[9], png.compression = data[10];
            png.filter = data[11], png.interlace = data[12];
        } else if (kind == "IDAT") {
            idat.insert(idat.end(), data, data + length);
        }
        at += 12 + length;
    }
    // Returning here leaves rgba empty; for an unsupported format error may still be empty, so
    // tests also check the rgba size.
    if (!png.error.empty() || png.depth != 8 || png.colour_type != 6 || png.interlace != 0 ||
        png.width == 0 || png.height == 0 || png.width > 4096 || png.height > 4096)
        return png;

    // Each scanline inflates to one filter-type byte plus width * 4 bytes, so 16 pixels give 16 *
    // 65 = 1040 bytes; the data must fill this exactly, neither short nor longer.
    const std::size_t stride = std::size_t{png.width} * 4;
    Bytes raw((stride + 1) * png.height);
    uLongf raw_size = raw.size();
    if (uncompress(raw.data(), &raw_size, idat.data(), idat.size()) != Z_OK || raw_size != raw.size()) {
        png.error = "image data does not inflate to the image's size";
        return png;
    }
    Bytes out(stride * png.height);
    for (std::size_t y = 0; y < png.height; ++y) {
        const std::uint8_t type = raw[y * (stride + 1)];
        const std::uint8_t* in = &raw[y * (stride + 1) + 1];
        std::uint8_t* row = &out[y * stride];
        // Filters predict from already unfiltered bytes, so up is the previous decoded row; on row
        // 0 it is null and b and c count as zero, and a is zero for the first pixel's four bytes.
        const std::uint8_t* up = y ? row - stride : nullptr;
        for (std::size_t x = 0; x < stride; ++x) {
            const int a = x >= 4 ? row[x - 4] : 0, b = up ? up[x] : 0, c = up && x >= 4 ? up[x - 4] : 0;
            int predictor = 0;
            switch (type) {
                case 0: break;
                case 1: predictor = a; break;
                case 2: predictor = b; break;
                // Integer division floors: a = 255, b = 0 predicts 127.
                case 3: predictor = (a + b) / 2; break;
                case 4: predictor = paeth(a, b, c); break;
                default: png.error = "unknown filter type"; return png;
            }
            // The sum wraps modulo 256: an input byte of 200 with predictor 100 stores 44.
            row[x] = static_cast<std::uint8_t>(in[x] + predictor);
        }
    }
    png.rgba = std::move(out);
    return png;
}

// --- the icon file's directory

TEST(IconFile, DirectoryHoldsFourPngEntriesOf16To256Pixels) {
    const Bytes file = read_file("icon.ico");
    // The header and four 16-byte directory entries must be present before they are read.
    ASSERT_GE(file.size(), 6u + 4 * 16);
    EXPECT_EQ(le16(file, 0), 0u);  // reserved
    EXPECT_EQ(le16(file, 2), 1u);  // icon
    EXPECT_EQ(le16(file, 4), 4u);

    const auto entries = read_ico(file);
    ASSERT_EQ(entries.size(), 4u);
    const std::array<unsigned, 4> pixels{16, 32, 48, 256};
    std::size_t data_bytes = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        const IcoEntry& e = entries[i];
        EXPECT_EQ(e.width_byte, pixels[i] % 256);  // 0 stands for 256
        EXPECT_EQ(e.height_byte, pixels[i] % 256);
        EXPECT_EQ(e.colours, 0u);
        EXPECT_EQ(e.reserved, 0u);
        EXPECT_EQ(e.planes, 1u);
        EXPECT_EQ(e.bits, 32u);
        const Png png = read_png(e.image);
        EXPECT_EQ(png.error, "");
        EXPECT_EQ(png.width, pixels[i]);
        EXPECT_EQ(png.height, pixels[i]);
        data_bytes += e.image.size();
    }
    // The images follow the directory back to back, with nothing else in the file.
    EXPECT_EQ(file.size(), 6 + 4 * 16 + data_bytes);
}

// --- the PNG rules, for every image

struct ImageCase {
    const char* name;
    const char* file;
    int ico_entry;  // -1: a PNG file of its own
    std::uint32_t pixels;
};

// A negative ico_entry reads the file as a PNG itself; otherwise the zero-based directory entry is
// decoded, and a missing one comes back as an error so assertions fail rather than index out of
// range.
Png load(const ImageCase& c) {
    const Bytes file = read_file(c.file);
    if (c.ico_entry < 0) return read_png(file);
    const auto entries = read_ico(file);
    if (entries.size() <= static_cast<std::size_t>(c.ico_entry)) return Png{.error = "no such entry"};
    return read_png(entries[c.ico_entry].image);
}

// PrintTo makes gtest print a case by its name, and case_name makes it the test name's suffix,
// such as .../ico48.
void PrintTo(const ImageCase& c, std::ostream* out) { *out << c.name; }
std::string case_name(const testing::TestParamInfo<ImageCase>& row) { return row.param.name; }

class EveryImage : public testing::TestWithParam<ImageCase> {};
class DrawnImage : public testing::TestWithParam<ImageCase> {};

// Exactly IHDR, IDAT, IEND in that order means one IDAT and no other chunks; the rgba size proves
// the decode finished, e.g. 32 * 32 * 4 = 4096 bytes.
TEST_P(EveryImage, IsEightBitRgbaWithOnlyHeaderDataAndEnd) {
    const Png png = load(GetParam());
    EXPECT_EQ(png.error, "");
    EXPECT_EQ(png.chunk_order, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(png.width, GetParam().pixels);
    EXPECT_EQ(png.height, GetParam().pixels);
    EXPECT_EQ(png.depth, 8u);
    EXPECT_EQ(png.colour_type, 6u);
    EXPECT_EQ(png.compression, 0u);
    EXPECT_EQ(png.filter, 0u);
    EXPECT_EQ(png.interlace, 0u);
    EXPECT_EQ(png.rgba.size(), std::size_t{GetParam().pixels} * GetParam().pixels * 4);
}

// The drawn sizes show the picture: transparent outside the rounded corners, opaque teal
// around the shapes, a white triangle and the translucent white bar. Each probe is a point of
// the 256-pixel picture whose pixel lies wholly inside one region at every size drawn.
TEST_P(DrawnImage, ShowsTheShapesWhereThePictureHasThem) {
    const Png png = load(GetParam());
    ASSERT_FALSE(png.rgba.empty()) << png.error;
    // Scales a point of the 256-pixel picture down and truncates: (230, 128) at 32 pixels reads
    // pixel (28, 16); the result is RRGGBBAA in hex.
    auto pixel = [&](double x256, double y256) {
        const auto x = static_cast<std::size_t>(x256 * png.width / 256);
        const auto y = static_cast<std::size_t>(y256 * png.height / 256);
        const std::uint8_t* p = &png.rgba[(y * png.width + x) * 4];
        char text[9];
        // Nine bytes hold the eight hex digits and the terminating zero.
        std::snprintf(text, sizeof text, "%02X%02X%02X%02X", p[0], p[1], p[2], p[3]);
        return std::string(text);
    };
    EXPECT_EQ(pixel(0, 0), "00000000");
    EXPECT_EQ(pixel(255, 255), "00000000");
    EXPECT_EQ(pixel(20, 128), "0D9488FF");
    EXPECT_EQ(pixel(128, 20), "0D9488FF");
    EXPECT_EQ(pixel(230, 128), "0D9488FF");
    EXPECT_EQ(pixel(100, 128), "FFFFFFFF");
    EXPECT_EQ(pixel(128, 222), "FFFFFFC8");
}

// The 16 x 16 entry is left out here because its pixels are checked byte for byte instead;
// ico_entry 1 to 3 are the 32, 48 and 256 pixel images.
const ImageCase drawn_images[] = {
    {"ico32", "icon.ico", 1, 32},   {"ico48", "icon.ico", 2, 48},        {"ico256", "icon.ico", 3, 256},
    {"png32", "32x32.png", -1, 32}, {"png128", "128x128.png", -1, 128},
};
INSTANTIATE_TEST_SUITE_P(IconFiles, DrawnImage, testing::ValuesIn(drawn_images), case_name);
// EveryImage adds directory entry 0, the 16 x 16 image, to the drawn ones.
INSTANTIATE_TEST_SUITE_P(IconFiles, EveryImage,
                         testing::Values(ImageCase{"ico16", "icon.ico", 0, 16}, drawn_images[0],
                                         drawn_images[1], drawn_images[2], drawn_images[3],
                                         drawn_images[4]),
                         case_name);

// --- the 16 x 16 image

TEST(SmallImage, DecodesToTheDefaultWindowIconByteForByte) {
    const auto entries = read_ico(read_file("icon.ico"));
    ASSERT_FALSE(entries.empty());
    const Png png = read_png(entries[0].image);
    ASSERT_EQ(png.rgba.size(), default_window_icon.size()) << png.error;
    for (std::size_t i = 0; i < png.rgba.size(); i += 4) {
        const std::uint32_t got = be32(png.rgba, i);
        const std::uint32_t want = std::uint32_t{default_window_icon[i]} << 24 |
                                   default_window_icon[i + 1] << 16 | default_window_icon[i + 2] << 8 |
                                   default_window_icon[i + 3];
        // A row is 16 * 4 = 64 bytes, so byte 200 is row 3, column 2; each pixel is compared as
        // one big-endian value so a mismatch prints as RRGGBBAA.
        EXPECT_EQ(got, want) << "row " << i / 64 << ", column " << i / 4 % 16;
    }
    // The table's own anchors: transparent corners with half-transparent neighbours.
    EXPECT_EQ(be32(png.rgba, 0), 0x00000000u);
    EXPECT_EQ(be32(png.rgba, 4), 0x0C94867Fu);
    // Offset 1020 = 255 * 4 is the last pixel, the bottom-right corner.
    EXPECT_EQ(be32(png.rgba, 1020), 0x00000000u);
}

// Compares decoded pixels, not file bytes, so the two copies may be compressed differently.
TEST(IconFile, SeparatePngEqualsTheEntryOfItsSize) {
    const auto entries = read_ico(read_file("icon.ico"));
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(read_png(entries[1].image).rgba, read_png(read_file("32x32.png")).rgba);
}

}  // namespace
