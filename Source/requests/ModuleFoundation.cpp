// Module start-up lands here.
