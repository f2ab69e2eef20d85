// The result document of steinaufbau, written in three stages: the translated values up to
// "auftrag_kopf", then the optional prediction blocks, then the closing brace. Every number is
// checked to be finite before its text is built, so a finished document is always valid JSON.
#pragma once

#include <cstddef>
#include <string>

#include "zuzazid/steinaufbau/rechenwerte.h"
#include "zuzazid/steinaufbau/vorhersage_auslese.h"
#include "zuzazid/steinaufbau/vorhersage_bell.h"

namespace zuzazid {

// "{" … "auftrag_kopf":[…] without the closing brace.
std::string dokument_anfang(const Rechenwerte& r, std::size_t bauteile_im_katalog);
// ,"auslese":{…}
std::string auslese_block(const Auslese& a);
// ,"bell":{…}
std::string bell_block(const Bell& b);

}  // namespace zuzazid
