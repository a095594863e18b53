// IPTC records kept as strings keyed by record and data set.
#include "IPTC.h"

namespace {
uint16_t Key(uint8_t record, uint8_t dataSet) { return uint16_t(record << 8 | dataSet); }
}  // namespace

void CIPTC::SetString(uint8_t record, uint8_t dataSet, const std::string& value) {
    if (value.empty())
        m_fields.erase(Key(record, dataSet));
    else
        m_fields[Key(record, dataSet)] = value;
}

bool CIPTC::GetString(uint8_t record, uint8_t dataSet, std::string& value) const {
    auto it = m_fields.find(Key(record, dataSet));
    if (it == m_fields.end()) return false;
    value = it->second;
    return true;
}
