/*
 * Joins store page links and holds the process's one changeable settings object.
 */
#include "services/ServiceSettings.h"

std::string ServiceSettings::storePageAddress(std::string_view packageId) const {
  // A copy, so trimming end slashes ("host//" gives "host") leaves the setting itself unchanged.
  std::string address = storeWebAddress;
  while (!address.empty() && address.back() == '/') address.pop_back();
  address += "/store/apps/details?id=";
  address += packageId;
  return address;
}

ServiceSettings& ServiceSettings::current() {
  static ServiceSettings settings;
  return settings;
}
