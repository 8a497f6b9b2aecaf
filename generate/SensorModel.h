// A sensor network as a packing problem: fills an OVMathModel through its public setters, after
// clearing it. Inline, so that it links with whichever build of the model its host has.
#ifndef ORVANTA_GENERATE_SENSORMODEL_H
#define ORVANTA_GENERATE_SENSORMODEL_H

#include "SensorNetwork.h"
#include "orvanta/OVMathModel.h"

namespace orvanta_generate {

inline void FillModel(const SensorNetwork& network, OVMathModel& model) {
    model.RemoveAll();
    // Rows first, so that SetNbOfColumns allocates every row.
    model.SetNbOfRows(static_cast<int>(network.batteries.size()));
    model.SetNbOfColumns(static_cast<int>(network.covers.size()));
    for (std::size_t s = 0; s < network.batteries.size(); ++s)
        model.SetRightPartValue(static_cast<int>(s), network.batteries[s]);
    for (std::size_t c = 0; c < network.covers.size(); ++c)
        for (const int s : network.covers[c]) model.SetMatrixValue(s, static_cast<int>(c), 1);
}

}  // namespace orvanta_generate

#endif
