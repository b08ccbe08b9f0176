#include "app/session_ending.h"

#include <new>
#include <stdexcept>

#include "app/command_line.h"
#include "core/program_error.h"
#include "services/stop_signal.h"

namespace ebsim {

Ending EndingOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const WindowClosed&) {
  } catch (const ScriptEnded&) {
  } catch (const StopSignalled& stop) {
    return {kSignalStatusBase + stop.signal,
            std::string("ended by ") + StopSignalName(stop.signal) + " (status " +
                std::to_string(kSignalStatusBase + stop.signal) +
                "); the files of --export and --log were not put in place"};
  } catch (const ProgramError& error) {
    return {error.code(), "error " + std::to_string(error.code()) + ": " + error.what()};
  } catch (const UsageError& error) {
    return {kUsageStatus, error.what()};
  } catch (const std::bad_alloc&) {
    return {kOutOfMemory, "error " + std::to_string(kOutOfMemory) + ": out of memory"};
  } catch (const std::exception& error) {
    return {kInternalFaultStatus, std::string("internal fault: ") + error.what()};
  }
  return {};
}

}  // namespace ebsim
