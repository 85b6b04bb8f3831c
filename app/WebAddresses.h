#pragma once

// The program's web pages, kept in one place. Until the program has a site of its own they lie
// under domains reserved for documentation.
namespace quillmere {

// The maker's home page: the help menu's "作者主页", the about box's logo and the address it shows.
inline constexpr const char* MakerHomePage = "https://www.example.com/";

// The author's own page: what a click on the address in the about box opens.
inline constexpr const char* AuthorPage = "https://www.example.org/author/";

}  // namespace quillmere
