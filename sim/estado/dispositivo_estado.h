// The device's operating states.
#pragma once

namespace satsim {

enum class EstadoDispositivo { ativo, naoAtivado, bloqueado };

}  // namespace satsim
