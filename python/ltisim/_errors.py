# SPDX-License-Identifier: BSD-3-Clause
"""The errors and warnings of ltisim's functions.

Every error is an :class:`Error`, a :class:`ValueError` that carries the
identifier of the C++ API and the plug-ins (``"lagsim:value"``,
``"odesim:stateSpace"``, ...) and their message, word for word.

Every warning is issued through :func:`warnings.warn` with a category of its
own per identifier, under one class per function, under
:class:`LtisimWarning`::

    LtisimWarning (UserWarning)
        LagsimWarning: LagsimStepRoundingWarning, LagsimRemainderWarning,
                       LagsimPairMismatchWarning, LagsimEnvironmentWarning,
                       LagsimThreadsWarning
        OdesimWarning: OdesimStepSizeWarning, OdesimTimeOrderWarning,
                       OdesimEnvironmentWarning, OdesimThreadsWarning

so ``warnings.simplefilter("error", ltisim.OdesimStepSizeWarning)`` or
``warnings.filterwarnings("ignore", category=ltisim.LagsimWarning)`` work as
usual. ``category("odesim:stepSize")`` gives the class of an identifier.
"""

from __future__ import annotations

import warnings

__all__ = [
    "Error",
    "LtisimWarning",
    "LagsimWarning",
    "OdesimWarning",
    "category",
]


class Error(ValueError):
    """A call that cannot run as given.

    Attributes
    ----------
    identifier : str
        ``"<function>:<kind>"``, as the plug-ins and the C++ API name it.
    message : str
        The plug-in's message, word for word; ``str(error)`` puts the
        function's name in front of it, as GNU Octave shows it.
    """

    def __init__(self, identifier: str, message: str) -> None:
        self.identifier = identifier
        self.message = message
        super().__init__(f"{identifier.split(':', 1)[0]}: {message}")

    def __reduce__(self):  # picklable across processes, with both fields
        return (type(self), (self.identifier, self.message))


class LtisimWarning(UserWarning):
    """A call that ran but probably not as its caller meant: the results are
    those of the call as read."""

    identifier = "ltisim"


class LagsimWarning(LtisimWarning):
    """A warning of lagsim."""

    identifier = "lagsim"


class OdesimWarning(LtisimWarning):
    """A warning of odesim."""

    identifier = "odesim"


_categories: dict[str, type[LtisimWarning]] = {}


def _register(cls: type[LtisimWarning]) -> type[LtisimWarning]:
    _categories[cls.identifier] = cls
    return cls


# The warnings a call from Python can give (the others come from argument
# forms the Python layer never passes), as the functions' help describes them.
@_register
class LagsimStepRoundingWarning(LagsimWarning):
    """An interval that dt / h puts a rounding short of a whole number of steps."""

    identifier = "lagsim:stepRounding"


@_register
class LagsimRemainderWarning(LagsimWarning):
    """An interval of the grid ends in an Euler step over more than 1e-6 h."""

    identifier = "lagsim:remainder"


@_register
class LagsimPairMismatchWarning(LagsimWarning):
    """(Ad, Bd) is not the exact pair of (A, B) for h."""

    identifier = "lagsim:pairMismatch"


@_register
class OdesimStepSizeWarning(OdesimWarning):
    """The longest sampling interval times the spectral radius of A is above 1
    (where the accuracy stated does not hold) or 2.785 (RK4's stability limit)."""

    identifier = "odesim:stepSize"


@_register
class OdesimTimeOrderWarning(OdesimWarning):
    """t decreases somewhere: the steps from there go backwards in time."""

    identifier = "odesim:timeOrder"


@_register
class LagsimEnvironmentWarning(LagsimWarning):
    """LTISIM_THREADS or LTISIM_SIMD that the call does not take (once per process)."""

    identifier = "lagsim:environment"


@_register
class OdesimEnvironmentWarning(OdesimWarning):
    """LTISIM_THREADS or LTISIM_SIMD that the call does not take (once per process)."""

    identifier = "odesim:environment"


@_register
class LagsimThreadsWarning(LagsimWarning):
    """Fewer threads than asked for could start (same results; once per process)."""

    identifier = "lagsim:threads"


@_register
class OdesimThreadsWarning(OdesimWarning):
    """Fewer threads than asked for could start (same results; once per process)."""

    identifier = "odesim:threads"


__all__ += [cls.__name__ for cls in _categories.values()]

_functions: dict[str, type[LtisimWarning]] = {"lagsim": LagsimWarning, "odesim": OdesimWarning}


def category(identifier: str) -> type[LtisimWarning]:
    """The warning class of an identifier such as ``"odesim:stepSize"``.

    An identifier not known here (a newer core's) gets a class of its own,
    made once, under its function's class.

    >>> category("odesim:stepSize") is OdesimStepSizeWarning
    True
    >>> issubclass(category("lagsim:remainder"), LagsimWarning)
    True
    """
    cls = _categories.get(identifier)
    if cls is None:
        function, _, kind = identifier.partition(":")
        name = function.capitalize() + kind[:1].upper() + kind[1:] + "Warning"
        base = _functions.get(function, LtisimWarning)
        cls = type(name, (base,), {"identifier": identifier, "__module__": "ltisim",
                                   "__doc__": f"The warning {identifier}."})
        _categories[identifier] = cls
    return cls


def _warn(pairs, stacklevel: int = 3) -> None:
    """Issues a call's warnings, (identifier, message) pairs, each with its
    category, attributed to the caller of the public function."""
    for identifier, message in pairs:
        warnings.warn(message, category(identifier), stacklevel=stacklevel)
