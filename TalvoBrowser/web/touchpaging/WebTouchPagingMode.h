#pragma once
// The layouts of paging by clicks on regions of the page: each names two
// regions, the first pages up and the second pages down. The stored text is
// the raw value; the cases keep their declaration order everywhere they are
// listed (the settings panel's cells among them).
#include <array>
#include <optional>
#include <string>
#include <string_view>

enum class WebTouchPagingMode { left, middleLeftRight, right, bottomLeftRight, long_, ebook };

inline constexpr std::array<WebTouchPagingMode, 6> allWebTouchPagingModes{
    WebTouchPagingMode::left,  WebTouchPagingMode::middleLeftRight,
    WebTouchPagingMode::right, WebTouchPagingMode::bottomLeftRight,
    WebTouchPagingMode::long_, WebTouchPagingMode::ebook};

// The layout used wherever none is known yet.
inline constexpr WebTouchPagingMode defaultWebTouchPagingMode = WebTouchPagingMode::bottomLeftRight;

std::string_view toRaw(WebTouchPagingMode mode);
// Exact, case-sensitive match against the six raw values.
std::optional<WebTouchPagingMode> webTouchPagingModeFromRaw(std::string_view raw);
// "touchPaging.mode." and the raw value: the layout's title, also the widget name of its cell.
std::string titleKey(WebTouchPagingMode mode);
