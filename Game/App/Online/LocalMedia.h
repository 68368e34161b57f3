// The news page and the video of the data folder: what the extras menu shows
// when no news server or video feed is set.
//
//  - The news page: "news/index_<language>.html" of the data folder, one a
//    language, written by the build from the string tables (the language
//    name in lower case, every character but a letter or digit '_':
//    "index_portuguese__pt_.html"), with its style sheet and pictures beside
//    it. A language without a page of its own shows the US English one.
//  - The video: "video/<id>.xml" (its entry) and "video/<id>.webm" of the
//    data folder.
#pragma once

#include <cstdint>
#include <string>

namespace LocalMedia
{

// The data folder as the program was given it, made absolute; empty when
// no data folder is mounted.
std::string DataFolder();

// The folders of the news page and the video (empty without a data folder).
std::string NewsFolder();
std::string VideoFolder();

// "index_<language>.html" for a language name.
std::string NewsPageName(const char* languageName);

// The "file:" address of the news page for a language number (the US
// English page when that language has none); empty when neither exists.
std::string NewsPageAddress(int32_t languageNumber);

} // namespace LocalMedia
