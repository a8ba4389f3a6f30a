#pragma once

#include <wayland-client.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "monitor_choice.h"
#include "surface_plan.h"

struct zxdg_output_manager_v1;
struct zxdg_output_v1;

// The compositor's outputs as its registry announces them, each followed through its events for
// the whole run: its name, the pixels of its current mode, turned as the output is turned, its
// whole scale, and, through xdg-output, the points the desktop lays over them and where.
class WaylandOutputList {
 public:
  // on_change runs whenever an output comes, goes or has told a new setting in full.
  explicit WaylandOutputList(std::function<void()> on_change);
  ~WaylandOutputList();
  WaylandOutputList(const WaylandOutputList&) = delete;
  WaylandOutputList& operator=(const WaylandOutputList&) = delete;

  // xdg-output's manager, when the registry offers it: every output asks it for its points.
  void SetXdgManager(zxdg_output_manager_v1* manager);
  // The wl_output global `name` of `version`; those before version 2 (no done event) are left.
  void Add(wl_registry* registry, std::uint32_t name, std::uint32_t version);
  // The global went; false when it was none of ours.
  bool Remove(std::uint32_t name);

  // Releases every output, before the connection goes.
  void Clear();

  // In the registry's order, as the user numbers them; those that told no mode yet are left out.
  std::vector<Monitor> Monitors() const;
  wl_output* Proxy(std::size_t monitor) const;
  std::optional<OutputFacts> Facts(wl_output* proxy) const;
  bool Has(wl_output* proxy) const;
  std::size_t Count() const { return outputs_.size(); }

 public:
  struct Output;

 private:
  void Listen(Output& output);
  std::vector<const Output*> Known() const;

  std::function<void()> on_change_;
  zxdg_output_manager_v1* xdg_manager_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
};
