Object.freeze(Object.prototype)
