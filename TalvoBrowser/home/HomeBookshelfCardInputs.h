#pragma once
// What the home page hands its bookshelf card: the width it has for its
// content (read at every layout) and its three book actions.
#include <functional>

struct ReaderBook;

struct HomeBookshelfCardInputs {
  std::function<double()> availableWidth;
  std::function<void(const ReaderBook&)> openBook;
  std::function<void()> importBook;
  std::function<void()> showAll;
};
