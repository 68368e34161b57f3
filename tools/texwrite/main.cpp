// texwrite INPUT.png OUTPUT.tex
// Writes the picture as RGBA8 with the outline polygon of its opaque pixels.
#include "Picture/Formats/TexBuilder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

// Reads the whole input into memory, has the builder turn it into container bytes, and opens the
// output only after that has succeeded, so an unreadable picture leaves an existing output
// untouched.
int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: texwrite INPUT.png OUTPUT.tex\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "texwrite: cannot open %s\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> tex;
    // The builder takes a 32-bit length, so larger input is refused before the cast wraps:
    // 4294967297 bytes would pass as 1.
    if (bytes.size() > 0xFFFFFFFFu || !Pelvane::BuildTexFromPicture(bytes.data(), uint32_t(bytes.size()), tex))
    {
        std::fprintf(stderr, "texwrite: %s is not a picture it can read\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(tex.data()), std::streamsize(tex.size()));
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "texwrite: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
