/*
 * Runs the render program as a child that writes a PNG to a temporary path, then decodes that file
 * into 0xRRGGBB words, the form RootScreen::Area returns. All the work is done in the constructor,
 * so an object that exists holds a complete picture of the requested size.
 */
#include "rendered_picture.h"

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

RenderedPicture::RenderedPicture(const std::string& render_program, int width, int height,
                                 const std::string& patterns, int color)
    : width_(width) {
  char path[] = "/tmp/vistrel-probe-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  // mkstemp has created the file and so reserved the name; the child opens it again by path.
  close(fd);
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string colour = std::to_string(color);
  const pid_t pid = fork();
  if (pid == 0) {
    execl(render_program.c_str(), render_program.c_str(), "--size", size.c_str(), "--patterns",
          patterns.c_str(), "--color", colour.c_str(), "-o", path, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  bool read = false;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
      png_image_begin_read_from_file(&image, path)) {
    // BGRA bytes read as a little-endian 32-bit word are 0xAARRGGBB. The format must be chosen
    // between the begin and finish calls.
    image.format = PNG_FORMAT_BGRA;
    // The buffer is sized from the requested dimensions, so a PNG of another size is never decoded
    // and ends in the exception below.
    if (static_cast<int>(image.width) == width && static_cast<int>(image.height) == height) {
      pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      read = png_image_finish_read(&image, nullptr, pixels_.data(), 0, nullptr) != 0;
    }
    png_image_free(&image);
  }
  // Removed before the throw, so a failed render leaves no file either.
  std::remove(path);
  if (!read) {
    throw std::runtime_error("vistrel-render --size " + size + " --patterns " + patterns +
                             " gave no picture to compare with");
  }
  // Drops alpha: 0xFF8B0000 becomes 0x8B0000.
  for (auto& p : pixels_) p &= 0xFFFFFFU;
}

long long RenderedPicture::CountDifferences(const std::vector<std::uint32_t>& other) const {
  // A picture of another size counts as different in every pixel.
  if (other.size() != pixels_.size()) return static_cast<long long>(pixels_.size());
  long long count = 0;
  for (std::size_t i = 0; i < pixels_.size(); ++i) count += pixels_[i] != other[i];
  return count;
}
